// The style agent module: follows "Style Idles On", "Style Idle" and "Style
// Guide" (always, or only while an animation drives them), starts mood idles
// through the palette-class statuses and plays the base idle under them.
#include "Acting/Style.h"

#include "Acting/Acting.h"
#include "Acting/ActingServices.h"
#include "Animation/ChoreInst.h"
#include "Acting/ActingPaletteClass.h"
#include "Acting/StyleGuide.h"
#include "Animation/AnimationManager.h"
#include "Animation/AnimationValueInterface.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/Agent.h"
#include "Scene/Node.h"

bool Style::msUsePersistentBehavior = false;

using APC = ActingPaletteClass;

static const Symbol kUserIdleKeys[5] = {"User Idle 1", "User Idle 2", "User Idle 3", "User Idle 4", "User Idle 5"};

static int CurrentDialogInstance() {
    const Service<int()>& current = GetActingServices().mCurrentSingleDialogInstanceID;
    return current ? current() : -1;
}

static float BaseIdleTime(float fallback) {
    float seconds = fallback;
    if (PropertySet* prefs = Acting::LoadedPreferences())
        prefs->GetKeyValue(Acting::kStyleBaseIdleTransitionTimeKey, seconds, PropertySet::eSearchParents);
    return seconds;
}

void Style::OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps) {
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props || !agent->GetNode() || !props->IsMyParent(moduleProps, true)) return;
    Style* style = new Style();
    style->SetAgent(agent);
    props->AddCallback<bool>(APC::kStyleIdlesOnKey, style, &Style::StyleIdlesOnChanged);
    if (msUsePersistentBehavior) {
        style->mbPersistentCallbacks = true;
        props->AddCallback<String>(APC::kStyleIdleKey, style, &Style::StyleIdleChanged);
        props->AddCallback<String>(APC::kStyleGuideKey, style, &Style::StyleGuideChanged);
        for (const Symbol& key : kUserIdleKeys) props->AddCallback<String>(key, style, &Style::UserIdleOnChanged);
    }
    agent->GetNode()->AddObjData(style, Symbol::EmptySymbol);
}

Style* Style::Get(Agent* agent) {
    Node* node = agent ? agent->GetNode() : nullptr;
    return node ? node->GetObjData<Style>(Symbol::EmptySymbol, false) : nullptr;
}

Style::~Style() {
    if (mpStyleIdleAnimController) RemoveAnimation(mpStyleIdleAnimController);
    if (mpStyleGuideAnimController) RemoveAnimation(mpStyleGuideAnimController);
    RemoveCallbacks();
    mpBaseIdleController = nullptr;
    mpAgent = nullptr;
}

void Style::RemoveCallbacks() {
    if (PropertySet* props = Props()) props->RemoveAllCallbacks(this);
}

void Style::SetAgent(Agent* agent) { mpAgent = agent; }

PropertySet* Style::Props() const { return mpAgent ? mpAgent->GetPropertySet() : nullptr; }

void Style::StyleIdlesOnChanged(bool on) {
    if (on) {
        if (msUsePersistentBehavior) AttemptStartIdle();
        StartBaseIdle();
    } else {
        if (msUsePersistentBehavior) StopIdle();
        StopBaseIdle();
    }
}

void Style::StyleIdleChanged(const String& value) { ProcessIdleVal(value); }

void Style::StyleGuideChanged(const String& value) {
    if (value == mStyleGuideName) return;
    mStyleGuideName = value;
    if (msUsePersistentBehavior) AttemptStartIdle();
}

void Style::UserIdleOnChanged(const String&) { AttemptStartIdle(); }

void Style::AttemptStartIdle() {
    PropertySet* props = Props();
    if (!props) return;
    String value;
    props->GetKeyValue(APC::kStyleIdleKey, value, PropertySet::eSearchParents);
    ProcessIdleVal(value);
}

String Style::TranslateVal(const String& value) const {
    PropertySet* props = Props();
    String held;
    if (props && !value.empty() && props->GetKeyValue(Symbol(value.c_str()), held, PropertySet::eSearchParents))
        return held;
    return value;
}

void Style::ProcessIdleVal(const String& value) {
    PropertySet* props = Props();
    bool on = false;
    if (!props || !props->GetKeyValue(APC::kStyleIdlesOnKey, on, PropertySet::eSearchParents) || !on) return;
    if (mStyleGuideName.empty()) return;
    String v = TranslateVal(value);
    const String ext = v.Extention();
    if (ext.IsEquivalentTo("chore") || ext.IsEquivalentTo("anm")) {
        AnimOrChore resource;
        // The handle is chosen by the extension whatever its case.
        if (ext.IsEquivalentTo("chore")) resource.SetChore(Handle<Chore>(v));
        else resource.SetAnimation(Handle<Animation>(v));
        APC::AgentTransitionPaletteClassManual(mpAgent->GetName(), resource, CurrentDialogInstance());
        return;
    }
    const String guideName = mStyleGuideName + ".style";
    HandleLock<StyleGuide> guide(guideName);
    StyleGuide* g = guide.GetObject();
    if (!g) {
        ConsoleMessage(0) << "ProcessIdleVal" << " Error, unable to open style guide: " << guideName << "\n";
        return;
    }
    String groupName;
    const size_t open = v.find('('), close = v.find(')');
    if (open != String::npos && close != String::npos) {
        if (close > open) groupName = v.substr(open + 1, close - open - 1);
        v.erase(std::min(open, close), (close > open ? close - open : open - close) + 1);
        v.RemoveSurroundingWhitespace();
    }
    ActingPaletteClass* pc = g->FindPaletteClass(v);
    int groupUID = -1;
    if (pc && !groupName.empty()) {
        if (ActingPaletteGroup* group = pc->FindActingPaletteGroup(groupName)) groupUID = group->miUniqueID;
        else ConsoleMessage(0) << "Warning, unable to find group: " << groupName << " during mood transition\n";
    }
    APC::AgentTransitionPaletteClass(mpAgent->GetName(), guide, pc, groupUID, CurrentDialogInstance());
}

void Style::StopIdle() {
    if (mpAgent) APC::AgentTransitionPaletteClass(mpAgent->GetName(), Handle<StyleGuide>(), nullptr, -1, -1);
}

void Style::StartBaseIdle() {
    PropertySet* props = Props();
    if (mpBaseIdleController || !props) return;
    AnimOrChore idle;
    props->GetKeyValue(APC::kStyleBaseIdleKey, idle, PropertySet::eSearchParents);
    const float fadeIn = BaseIdleTime(0.5f);
    Ptr<PlaybackController> controller;
    if (Animation* anim = idle.mhAnim.GetObject()) {
        AnimationManager* manager = AnimationManager::GetManager(mpAgent, true);
        if (!manager) return;
        controller = new PlaybackController();
        controller->SetLength(anim->mLength);
        controller->SetPriority(msBaseIdlePriority);
        manager->ApplyAnimation(controller, Ptr<Animation>(anim), -1);
        controller->SetName(anim->mName);
    } else if (Chore* chore = idle.mhChore.GetObject()) {
        Map<String, String> remap;
        remap["default"] = mpAgent->GetName();
        remap["Default"] = mpAgent->GetName();
        remap["DEFAULT"] = mpAgent->GetName();
        controller = new PlaybackController();
        chore->CreateInstance(msBaseIdlePriority, &remap, controller);
    } else {
        return;
    }
    controller->Play();
    controller->FadeIn(fadeIn, PlaybackController::eFadeLinear);
    controller->mFlags |= PlaybackController::eLooping;
    mpBaseIdleController = controller;
}

void Style::StopBaseIdle() {
    if (!mpBaseIdleController) return;
    mpBaseIdleController->FadeOut(BaseIdleTime(1.5f), PlaybackController::eFadeLinear);
    mpBaseIdleController = nullptr;
}

bool Style::AddAnimatedValue(Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value) {
    if (!value) return true;
    const Symbol valueName = value->mName;
    PropertySet* props = Props();
    const bool idle = valueName == APC::kStyleIdleKey, guide = valueName == APC::kStyleGuideKey;
    if (!idle && !guide) return true;
    Ptr<PlaybackController>& slot = idle ? mpStyleIdleAnimController : mpStyleGuideAnimController;
    if (slot) {
        ConsoleMessage(2) << "AddAnimatedValue"
                          << (idle ? " Warning, > 1 chore with style idle animation attempted to play on agent: "
                                   : " Warning, > 1 chore with style guide animation attempted to play on agent: ")
                          << (mpAgent ? mpAgent->GetName() : String()) << "\n";
        return false;
    }
    slot = controller;
    if (!props) return true;
    if (!props->ExistKey(valueName, true)) props->SetKeyValue(valueName, String());
    if (idle) props->SetKeyValue(APC::kStyleIdlesOnKey, true);
    if (!msUsePersistentBehavior) {
        if (idle) {
            props->AddCallback<String>(APC::kStyleIdleKey, this, &Style::StyleIdleChanged);
            mbIdleCallback = true;
        } else {
            props->AddCallback<String>(APC::kStyleGuideKey, this, &Style::StyleGuideChanged);
            mbGuideCallback = true;
        }
    }
    return true;
}

void Style::RemoveAnimation(PlaybackController* controller) {
    if (!controller) return;
    PropertySet* props = Props();
    if (controller == mpStyleIdleAnimController) {
        if (props && mbIdleCallback) {
            Method1<Style, String> probe(this, &Style::StyleIdleChanged);
            props->RemoveCallback(APC::kStyleIdleKey, &probe);
            mbIdleCallback = false;
        }
        APC::PaletteClassStatus* active = nullptr;
        APC::GetAgentActivePaletteClassStatus(mpAgent ? mpAgent->GetName() : String(), &active);
        if (props && (!active || active->mDialogInstanceID == -1)) {
            props->SetKeyValue(APC::kStyleIdlesOnKey, false);
            if (!msUsePersistentBehavior) props->SetKeyValue(APC::kStyleIdleKey, String());
            if (active && !msUsePersistentBehavior) StopIdle();
        }
        mpStyleIdleAnimController = nullptr;
    } else if (controller == mpStyleGuideAnimController) {
        if (props && !msUsePersistentBehavior) {
            if (mbGuideCallback) {
                Method1<Style, String> probe(this, &Style::StyleGuideChanged);
                props->RemoveCallback(APC::kStyleGuideKey, &probe);
                mbGuideCallback = false;
            }
            props->SetKeyValue(APC::kStyleGuideKey, String());
        }
        mpStyleGuideAnimController = nullptr;
    }
}

void Style::InternalGetMetaClassDescription(MetaClassDescription*) {}
