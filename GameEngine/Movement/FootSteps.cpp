// Footsteps: foot monitors with hysteresis and the cyclic play order.
#include "Movement/FootSteps.h"

#include "Animation/PlaybackController.h"
#include "Audio/Sound.h"
#include "Foundation/Metrics.h"
#include "Movement/WalkAnimator.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/Node.h"
#include "Scene/Scene.h"

const Symbol FootSteps::kSoundFiles("Footsteps - Sound files");
const Symbol FootSteps::kVolumeAdjust("Footsteps - Volume Adjust");
const Symbol FootSteps::kMinHeight("Footsteps - Min Height");
const Symbol FootSteps::kMaxHeight("Footsteps - Max Height");
const Symbol FootSteps::kUseWalkAnimator("Footsteps - Use Walk Animator");
const Symbol FootSteps::kPreload("Footsteps - Preload");
const Symbol FootSteps::kFootNodes("Footsteps - Foot Nodes");

namespace {
// The foot's position in its agent's frame.
Vector3 LocalToAgent(Node* foot) {
    Agent* agent = foot ? foot->GetAgent() : nullptr;
    if (!agent || !agent->GetNode()) return foot ? foot->GetWorldPosition() : Vector3::Zero;
    const Transform& a = agent->GetNode()->GetGlobalTransform();
    return (foot->GetWorldPosition() - a.mTrans) / a.mRot;
}
}  // namespace

FootSteps::~FootSteps() {
    if (mpAgent)
        if (PropertySet* props = mpAgent->GetPropertySet()) props->RemoveAllCallbacks(this);
    for (Handle<SoundData>& h : mSounds)
        if (SoundData* d = h.Loaded() ? h.GetObject() : nullptr) d->Close();
    mMonitors.Clear();
    mpAgent = nullptr;
}

void FootSteps::OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps) {
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props || !agent->GetNode() || !props->IsMyParent(moduleProps, true)) return;
    FootSteps* f = new FootSteps();
    f->SetAgent(agent);
    agent->GetNode()->AddObjData(f, Symbol::EmptySymbol);
}

void FootSteps::SetAgent(Ptr<Agent> agent) {
    mpAgent = agent;
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props) return;
    props->AddCallback<DCArray<Handle<SoundData>>>(kSoundFiles, this, &FootSteps::SetFootStepSounds);
    props->AddCallback<float>(kVolumeAdjust, this, &FootSteps::SetFootStepVolumeAdjust);
    props->AddCallback<float>(kMinHeight, this, &FootSteps::SetMinHeight);
    props->AddCallback<float>(kMaxHeight, this, &FootSteps::SetMaxHeight);
    props->AddCallback<bool>(kUseWalkAnimator, this, &FootSteps::SetUseWalkAnimator);
    props->AddCallback<bool>(kPreload, this, &FootSteps::SetPreload);
    props->AddCallback<DCArray<String>>(kFootNodes, this, &FootSteps::SetFootNodes);
    props->CallAllCallbacks(this);
}

void FootSteps::PeriodicCall() {
    bool planted = false;
    for (FootStepMonitor& m : mMonitors)
        if (m.Update()) planted = true;
    if (planted) PlayFootStepSound();
}

void FootSteps::FootStepMonitor::SetNode(Ptr<Node>& node) {
    mpNode = node;
    mLastPos = LocalToAgent(node);
    mbPlanted = false;
}

bool FootSteps::FootStepMonitor::Update() {
    Node* node = mpNode;
    Agent* agent = node ? node->GetAgent() : nullptr;
    if (!node) return false;
    Scene* scene = agent ? agent->GetScene() : nullptr;
    const float scaled = Metrics::mFrameTime * (scene ? scene->GetTimeScale() : 1.0f);
    if (scaled < 1e-6f) return false;
    bool useWalkAnimator = true;
    if (mpTopmostAgent)
        if (PropertySet* props = mpTopmostAgent->GetPropertySet())
            props->GetKeyValue<bool>(kUseWalkAnimator, useWalkAnimator, PropertySet::eSearchParents);
    if (WalkAnimator* w = WalkAnimator::Get(agent))
        if (useWalkAnimator) {
            PlaybackController* c = w->GetForwardController();
            if (!c || c->mContribution < 0.9f) return false;
        }
    const Vector3 local = LocalToAgent(node);
    const float h = local.y;
    bool step = false;
    if (mbPlanted) {
        if (h > mMaxHeight) mbPlanted = false;
        return false;
    }
    if (h < mMinHeight) {
        mbPlanted = true;
        step = true;
    }
    mLastPos = local;
    return step;
}

void FootSteps::PlayFootStepSound() {
    if (mPlayOrder.GetSize() == 0) return;
    if (!mbPreload) {
        SetPreload(true);
        mbPreload = false;
    }
    SoundData* data = nullptr;
    Handle<SoundData> chosen;
    for (int i = 0; mPlayOrder.GetSize() >= i && !data; ++i) {
        if (mNextIndex >= mPlayOrder.GetSize()) Shuffle();
        const int k = mPlayOrder[mNextIndex++];
        if (k < 0 || k >= mSounds.GetSize()) continue;
        chosen = mSounds[k];
        data = chosen.GetObject();
    }
    if (!data) return;
    Ptr<PlaybackController> c = new PlaybackController();
    c->SetLength(data->GetLength());
    c->SetName(Symbol(data->GetName()));
    Sound* sound = new Sound();
    sound->SetController(c);
    sound->SetData(chosen);
    c->mFlags |= PlaybackController::eNoTimeSync;
    c->SetContribution(mVolumeAdjust);
    if (mpAgent) c->SetScene(mpAgent->GetScene());
    c->Play();
    c->AddObjData(sound, Symbol::EmptySymbol);
}

void FootSteps::Shuffle() {
    mPlayOrder.Clear();
    mNextIndex = 0;
    for (int i = 0; i < mSounds.GetSize(); ++i) mPlayOrder.Push_Back(i);
}

void FootSteps::SetFootStepSounds(const DCArray<Handle<SoundData>>& sounds) {
    mSounds = sounds;
    SetPreload(mbPreload);
    Shuffle();
}

void FootSteps::SetPreload(const bool& on) {
    mbPreload = on;
    if (!on) return;
    for (Handle<SoundData>& h : mSounds)
        if (SoundData* d = h.HasObject() ? h.GetObject() : nullptr) {
            d->Open();
            d->mFlags.mFlags = (d->mFlags.mFlags | 1u) & ~2u;
        }
}

void FootSteps::SetMinHeight(const float& h) {
    mMinHeight = h;
    for (FootStepMonitor& m : mMonitors) m.mMinHeight = h;
}

void FootSteps::SetMaxHeight(const float& h) {
    mMaxHeight = h;
    for (FootStepMonitor& m : mMonitors) m.mMaxHeight = h;
}

void FootSteps::SetFootNodes(const DCArray<String>& names) {
    mMonitors.Clear();
    mFootNodeNames = names;
    if (!mpAgent) return;
    for (const String& name : mFootNodeNames) {
        Ptr<Node> node = mpAgent->GetChildNode(Symbol(name));
        if (!node) continue;
        FootStepMonitor m;
        m.SetNode(node);
        m.SetTopmostAgent(mpAgent);
        m.mMinHeight = mMinHeight;
        m.mMaxHeight = mMaxHeight;
        mMonitors.Push_Back(m);
    }
}

void FootSteps::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, FootSteps, mpAgent);
}
