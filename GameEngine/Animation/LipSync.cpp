// The lip-sync driver: phoneme entries made once per phoneme and reused, eased
// through fade-in, hold and fade-out each frame.
#include "Animation/LipSync.h"

#include "Animation/AnimationManager.h"
#include "Animation/AnimationMixerBase.h"
#include "Animation/CatmullRomCurve.h"
#include "Foundation/Metrics.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/Agent.h"

const Symbol LipSync::kPhonemeKey("Phoneme");
const Symbol LipSync::kPhonemeOverrideKey("Phoneme Override");
const Symbol LipSync::kPhonemeTableKey("Phoneme Table");
const Symbol LipSync::kPhonemeEnableKey("Phoneme Enable");
const Symbol LipSync::kMumbleMouthAnimationKey("Mumble Mouth Animation");
const Symbol LipSync::kPhonemeBaseAnimationKey("Phoneme Base Animation");

namespace {
constexpr float kFloatMax = 3.4028235e38f;
}

// ---- Phoneme entries

LipSync::PhonemeEntry::~PhonemeEntry() {
    if (mpController && !(mpController->mFlags & PlaybackController::eDriven)) {
        mpController->DoPlaybackEnd();
        mpController->DoPlaybackCompleted();
    }
    mpController = nullptr;
}

void LipSync::PhonemeEntry::SetContribution(float c) {
    mTime = mFadeInTime = mHoldTime = mFadeOutTime = 0.0f;
    mTargetContribution = c;
    if (mpController) mpController->SetContribution(c);
}

void LipSync::PhonemeEntry::SetPriority(int priority) {
    if (mpController) mpController->SetPriority(priority);
}

// ---- Table entries

LipSync::TableEntry::~TableEntry() {
    if (mpController) {
        Ptr<PlaybackController> keep = mpController;
        keep->DoPlaybackEnd();
        keep->DoPlaybackCompleted();
        mpController = nullptr;
    }
    while (PhonemeEntry* e = mActiveEntries.pop_front()) delete e;
    for (auto& [p, e] : mIdleEntries) delete e;
    mIdleEntries.clear();
    mAnimation.Clear();
    mhTable.Clear();
}

void LipSync::TableEntry::Play(Agent* agent) {
    if (AnimationManager* m = AnimationManager::GetManager(agent, true))
        m->ApplyAnimation(mpController, &mAnimation, AnimationManager::eSkeleton | AnimationManager::eMesh);
    mpController->Play();
}

LipSync::PhonemeEntry* LipSync::TableEntry::_CreatePhonemeEntry(const Symbol& phoneme, Agent* agent) {
    PhonemeTable* table = mhTable.GetObject();
    if (!table) return nullptr;
    const String name = table->GetPhonemeName(phoneme);
    if (name.empty()) return nullptr;
    Ptr<PlaybackController> c = new PlaybackController();
    c->SetName(Symbol(name));
    c->SetParent(mpController);
    c->mFlags |= PlaybackController::eLooping;
    c->SetContribution(0.0f);
    c->SetLength(table->GetPhonemeLength(phoneme));
    c->SetPriority(mpController->mPriority);
    Animation* anim = table->GetPhonemeAnimation(phoneme, agent, c);
    if (!anim) return nullptr;
    PhonemeEntry* e = new PhonemeEntry();
    e->mpController = c;
    e->mPhoneme = phoneme;
    for (int i = 0; i < anim->GetNumValues(); ++i) {
        AnimationValueInterfaceBase* v = anim->GetValue(i);
        MetaClassDescription* type = v->GetValueClassDescription();
        AnimationValueInterfaceBase* mixer = mAnimation.FindAnimatedValue(v->mName, type, (int)v->GetTargetType(), false);
        if (!mixer) {
            AnimationMixerBase* made = nullptr;
            PerformMetaOperation(nullptr, type, nullptr, eMetaOpCreateAnimAdditiveMixer, nullptr, &made);
            if (!made) continue;   // a value type that cannot be mixed
            made->mName = v->mName;
            made->mFlags |= v->GetSharedFlags() & ~AnimationValueInterfaceBase::eAdditive;
            mAnimation.AddAnimatedValue(made);
            mixer = made;
        }
        mixer->AddValue(c, v, 1.0f, nullptr, -kFloatMax, kFloatMax);
    }
    return e;
}

LipSync::PhonemeEntry* LipSync::TableEntry::StartPhonemeEntry(const Symbol& phoneme, Agent* agent) {
    PhonemeEntry* e = nullptr;
    auto it = mIdleEntries.find(phoneme);
    if (it != mIdleEntries.end()) {
        e = it->second;
        mIdleEntries.erase(it);
    } else {
        e = _CreatePhonemeEntry(phoneme, agent);
    }
    if (!e) return nullptr;
    e->mpController->Play();
    mActiveEntries.push_back(e);
    return e;
}

void LipSync::TableEntry::StopPhonemeEntry(PhonemeEntry* e) {
    mActiveEntries.remove(e);
    e->mpController->Stop();
    e->SetContribution(0.0f);
    e->SetPriority(kTablePriority);
    mIdleEntries.emplace(e->mPhoneme, e);
}

void LipSync::TableEntry::UpdatePhonemes(float dt) {
    for (PhonemeEntry* e = mActiveEntries.head(); e;) {
        PhonemeEntry* next = mActiveEntries.next(e);
        const float t = e->mTime, fi = e->mFadeInTime, h = e->mHoldTime, fo = e->mFadeOutTime;
        const float T = e->mTargetContribution, total = (fi + fo) + h;
        if (t < total) {
            // The hold's curve rises to 1.125 T half-way: kept as authored.
            float u;
            CatmullRomCurve<float> curve;
            if (t < fi) {
                curve.Setup(0.0f, 0.0f, T, T);
                u = t / fi;
            } else if (t < fi + h) {
                curve.Setup(0.0f, T, T, 0.0f);
                u = (t - fi) / h;
            } else {
                curve.Setup(T, T, 0.0f, 0.0f);
                u = (t - fi - h) / fo;
            }
            e->mpController->SetContribution(curve.GetPoint(u));
            e->mTime += dt;
        }
        if (!(e->mTime < total)) StopPhonemeEntry(e);
        e = next;
    }
}

// ---- The driver

void LipSync::OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps) {
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props || !agent->GetNode() || !props->IsMyParent(moduleProps, true)) return;
    LipSync* l = new LipSync();
    l->SetAgent(agent);
    agent->GetNode()->AddObjData(l, Symbol::EmptySymbol);
}

LipSync::LipSync(const LipSync& other)
    : Periodic(), mAgent(other.mAgent), mCurrentKey(other.mCurrentKey), mbPhonemeEnable(other.mbPhonemeEnable) {}

LipSync::~LipSync() {
    mCurrentTable = nullptr;
    mTables.clear();
    RemoveFromAgent();
    PlaybackController::GarbageCollect();
}

void LipSync::SetAgent(Agent* agent) {
    RemoveFromAgent();
    mAgent = agent;
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props) return;
    props->AddCallback<PhonemeKey>(kPhonemeKey, this, &LipSync::SetPhonemeKey);
    props->AddCallback<PhonemeKey>(kPhonemeOverrideKey, this, &LipSync::SetPhonemeKey);
    props->AddCallback<Handle<PhonemeTable>>(kPhonemeTableKey, this, &LipSync::SetPhonemeTable);
    props->AddCallback<bool>(kPhonemeEnableKey, this, &LipSync::SetPhonemeEnable);
    props->CallAllCallbacks(this);
}

void LipSync::RemoveFromAgent() {
    if (mAgent)
        if (PropertySet* props = mAgent->GetPropertySet()) props->RemoveAllCallbacks(this);
    mAgent = nullptr;
}

void LipSync::SetPhonemeKey(const PhonemeKey& key) {
    mCurrentKey = key;
    if (!mCurrentTable) return;
    PhonemeEntry* e = mCurrentTable->StartPhonemeEntry(key.mPhoneme, mAgent);
    if (!e) return;
    e->mTargetContribution = key.mTargetContribution;
    e->mTime = 0.0f;
    e->mFadeInTime = key.mFadeInTime;
    e->mHoldTime = key.mHoldTime;
    e->mFadeOutTime = key.mFadeOutTime;
    e->SetPriority(mNextPriority);
    mNextPriority += kPriorityStep;
}

void LipSync::SetPhonemeTable(const Handle<PhonemeTable>& table) {
    const String name = table.GetObjectName();
    if (mCurrentTable && mCurrentTable->mhTable.GetObjectName() == name) return;
    if (table.IsEmpty() || !table.HasObject()) {
        mCurrentTable = nullptr;
        return;
    }
    auto it = mTables.find(name);
    if (it != mTables.end()) {
        mCurrentTable = it->second.get();
        return;
    }
    TableEntry* entry = BuildTableEntry(table);
    if (!entry) return;
    mTables[name].reset(entry);
    mCurrentTable = entry;
    entry->Play(mAgent);
}

void LipSync::SetPhonemeEnable(bool enable) {
    if (enable == mbPhonemeEnable) return;
    mbPhonemeEnable = enable;
    for (auto& [name, t] : mTables) t->mpController->SetContribution(enable ? 1.0f : 0.0f);
}

LipSync::TableEntry* LipSync::BuildTableEntry(const Handle<PhonemeTable>& table) {
    if (table.IsEmpty() || !table.HasObject()) return nullptr;
    PhonemeTable* t = table.GetObject();
    if (!t) return nullptr;
    auto* entry = new TableEntry();
    entry->mpController = new PlaybackController();
    entry->mpController->SetName(Symbol(table.GetObjectName()));
    entry->mpController->SetLength(1.0f);
    entry->mpController->SetContribution(mbPhonemeEnable ? 1.0f : 0.0f);
    entry->mpController->mFlags |= PlaybackController::eLooping;
    entry->mpController->SetPriority(kTablePriority);
    entry->mhTable = table;
    Set<Symbol> phonemes;
    t->GetPhonemes(phonemes);
    for (const Symbol& p : phonemes)
        if (PhonemeEntry* e = entry->_CreatePhonemeEntry(p, mAgent)) entry->mIdleEntries.emplace(p, e);
    return entry;
}

void LipSync::PeriodicCall() {
    const float dt = Metrics::mFrameTime;
    for (auto& [name, t] : mTables) t->UpdatePhonemes(dt);
    int active = 0;
    for (auto it = mTables.begin(); it != mTables.end();) {
        if (it->second.get() != mCurrentTable && it->second->GetNumActive() == 0) {
            it = mTables.erase(it);
            continue;
        }
        active += it->second->GetNumActive();
        ++it;
    }
    if (active == 0) mNextPriority = kFirstPhonemePriority;
}

void LipSync::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, LipSync, mAgent);
    META_MEMBER(pDesc, LipSync, mCurrentTable);
    META_MEMBER(pDesc, LipSync, mCurrentKey);
}
