// Line ids, variant choice, lengths, voice and lip-sync names, and what a
// line adds to a chore instance: its subtitle, lip sync and voice.
#include "Localization/LanguageRes.h"

#include <cmath>
#include <cstdlib>

#include "Animation/AnimOrChore.h"
#include "Animation/Chore.h"
#include "Animation/ChoreAgentInst.h"
#include "Foundation/ConsoleBase.h"
#include "Game/GameEngine.h"
#include "Localization/LanguageDB.h"
#include "Localization/LanguageLookupMap.h"
#include "Localization/LocalizationServices.h"
#include "Localization/SpokenLine.h"
#include "Localization/Subtitle.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/Agent.h"

const TRange<unsigned long> LanguageRes::msProjIDRange(1, 2047);
const TRange<unsigned long> LanguageRes::msLangIDRange(1, 511);
const TRange<unsigned long> LanguageRes::msResIDRange(1, 4095);

static const String kEmpty;

void LanguageResLocal::Clear() {
    mPrefix.clear();
    mText.clear();
    mLocalInfo.Clear();
}

LanguageRes::LanguageRes(const LanguageRes& other)
    : mID(other.mID), mIDAlias(other.mIDAlias), mFlags(other.mFlags), mhAnimation(other.mhAnimation),
      mhVoiceData(other.mhVoiceData), mLocalData(other.mLocalData), mResolvedLocalData(other.mResolvedLocalData),
      mLengthOverride(other.mLengthOverride) {}

LanguageRes& LanguageRes::operator=(const LanguageRes& other) {
    if (this == &other) return *this;
    mID = other.mID;
    mIDAlias = other.mIDAlias;
    mFlags = other.mFlags;
    mhAnimation = other.mhAnimation;
    mhVoiceData = other.mhVoiceData;
    mLocalData = other.mLocalData;
    mResolvedLocalData = other.mResolvedLocalData;
    mLengthOverride = other.mLengthOverride;
    return *this;
}

LanguageRes::~LanguageRes() { ClearHOI(); }

unsigned long LanguageRes::ConstructID(unsigned long project, unsigned long database, unsigned long local) {
    return (local | (database << 12) | (project << 21)) & 0xFFFFFFFFul;
}

void LanguageRes::ParseID(unsigned long id, unsigned long& project, unsigned long& database, unsigned long& local) {
    id &= 0xFFFFFFFFul;
    project = id >> 21;
    database = (id >> 12) & 0x1FF;
    local = id & 0xFFF;
}

const LanguageResLocal* LanguageRes::GetExactLocalizedMatch(const LocalizeInfo& info) const {
    if (mFlags.Test(eResolved)) return mResolvedLocalData.mLocalInfo == info ? &mResolvedLocalData : nullptr;
    for (int i = 0; i < mLocalData.GetSize(); ++i)
        if (mLocalData[i].mLocalInfo == info) return &mLocalData[i];
    return nullptr;
}

const LanguageResLocal* LanguageRes::GetBestLocalizedMatch(const LocalizeInfo& info) const {
    if (mFlags.Test(eResolved)) return &mResolvedLocalData;
    const LanguageResLocal* best = nullptr;
    int bestScore = 0;
    for (int i = 0; i < mLocalData.GetSize(); ++i) {
        const int score = mLocalData[i].mLocalInfo.MatchScore(info);
        if (score > bestScore) {
            bestScore = score;
            best = &mLocalData[i];
        }
    }
    return best;
}

const String& LanguageRes::GetText(const LocalizeInfo& info, bool exact) const {
    const LanguageResLocal* v = exact ? GetExactLocalizedMatch(info) : GetBestLocalizedMatch(info);
    return v ? v->mText : kEmpty;
}

const String& LanguageRes::GetPrefix(const LocalizeInfo& info, bool exact) const {
    const LanguageResLocal* v = exact ? GetExactLocalizedMatch(info) : GetBestLocalizedMatch(info);
    return v ? v->mPrefix : kEmpty;
}

String LanguageRes::GetResourceName() const { return String::Format("%lu.lang", mID); }

Handle<SoundData> LanguageRes::RetrieveVoiceData(bool mustLoad) const {
    if (!mhVoiceData.GetObjectName().empty()) return mhVoiceData;
    Handle<SoundData> voice(String::Format("%lu.wav", mID));
    if (!mustLoad || voice.GetObject()) return voice;
    return mhVoiceData;
}

float LanguageRes::GetVoiceLength() const {
    Handle<SoundData> voice = RetrieveVoiceData(true);
    SoundData* d = voice.IsEmpty() ? nullptr : voice.GetObject();
    return d ? d->GetLength() : 0.0f;
}

Handle<Animation> LanguageRes::RetrieveAnimation(bool) const {
    if (mFlags.Test(eNoAnim)) return Handle<Animation>();
    if (!mhAnimation.GetObjectName().empty()) return mhAnimation;
    return Handle<Animation>(String::Format("%lu.anm", mID));
}

float LanguageRes::GetTextLength(const LocalizeInfo& info) const {
    const LanguageResLocal* v = GetBestLocalizedMatch(info);
    const float letters = v ? float(v->mText.size()) : 0.0f;
    const float minimum = GameEngine::GetTextMinSeconds();
    const float timed = GameEngine::GetTextSecondsPerLetter() * letters;
    return timed >= minimum ? timed : minimum;
}

// The acting layer parses the commands; without it no command gives a length.
float LanguageSilentCommandLength(const String& text) { return GetLocalizationServices().mSilentLineLength(text); }

void LanguageRes::TestForLengthOverride(const LocalizeInfo& info) {
    const LanguageResLocal* v = GetBestLocalizedMatch(info);
    if (!v || !mFlags.Test(eIsSilent) || std::fabs(mLengthOverride) > 0.000001f) return;
    const float length = LanguageSilentCommandLength(v->mText);
    if (length > 0.0f) mLengthOverride = length;
}

float LanguageRes::GetLength(const LocalizeInfo& info) {
    TestForLengthOverride(info);
    if (mLengthOverride > 0.0f) return mLengthOverride;
    Handle<SoundData> voice = RetrieveVoiceData(true);
    if (!voice.IsEmpty() && voice.GetObject()) return GetVoiceLength();
    return GetTextLength(info);
}

void LanguageRes::ClearHOI() {
    HandleObjectInfo* info = mhHOI.GetHandleObjectInfo();
    if (!info) return;
    info->LockAsNotUnloadable(false);
    info->ResetLoadStatus();
    info->mpObject = nullptr;
    mhHOI.Clear();
}

void LanguageRes::Clear() {
    ClearHOI();
    mID = mIDAlias = 0;
    mFlags = Flags();
    mResolvedLocalData.Clear();
    mhAnimation.Clear();
    mhVoiceData.Clear();
    mLocalData.Clear();
    mLengthOverride = 0.0f;
}

// ---- Meta operations

static unsigned long IdOfName(const String& name) {
    unsigned long id = 0;
    for (const char* p = name.c_str(); *p >= '0' && *p <= '9'; ++p) id = (id * 10 + unsigned(*p - '0')) & 0xFFFFFFFFul;
    return id;
}

static LanguageRes* FindNamed(const String& name) {
    const unsigned long id = IdOfName(name);
    LanguageDB* db = nullptr;
    LanguageRes* res = LanguageDB::FindResourceGlobal(id, &db, false);
    if (!res) ConsoleMessage(0) << "Warning, attempting to load non-existent language resource with id: " << id << "\n";
    return res;
}

static MetaOpResult LoadOp(void*, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
    auto* info = static_cast<HandleObjectInfo::LoadInfo*>(ud);
    if (LanguageRes* res = FindNamed(info->mName)) {
        info->mpObject = res;
        info->mbLoaded = true;
    }
    return eMetaOp_Succeed;
}

static MetaOpResult ExistsOp(void*, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
    auto* info = static_cast<HandleObjectInfo::ExistsInfo*>(ud);
    info->mbExists = FindNamed(info->mName) != nullptr;
    return eMetaOp_Succeed;
}

static MetaOpResult AddToCacheOp(void* obj, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
    auto* res = static_cast<LanguageRes*>(obj);
    auto* info = static_cast<HandleObjectInfo*>(ud);
    if (!res || !info || res->mhHOI.GetHandleObjectInfo() == info) return eMetaOp_Succeed;
    res->ClearHOI();
    res->mhHOI.SetObject(info);
    info->LockAsNotUnloadable(true);
    return eMetaOp_Succeed;
}

static MetaOpResult GetLengthOp(void* obj, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
    auto* res = static_cast<LanguageRes*>(obj);
    float length = 0.0f;
    LanguageDB* db = nullptr;
    if (LanguageRes* found = LanguageDB::FindResourceGlobal(res->mID, &db, true); found && db)
        length = found->GetLength(db->GetActiveLocalizations());
    if (ud) *static_cast<float*>(ud) = length;
    return eMetaOp_Succeed;
}

static void LockOwningDialogs(const LanguageRes* res, int delta) {
    DCArray<Ptr<LanguageDB>> dbs;
    LanguageDB::FindLoadedDBsContainingID(res->mID, dbs, true);
    for (int i = 0; i < dbs.GetSize(); ++i)
        if (HandleObjectInfo* dlg = GetLocalizationServices().mFindDlgByLanguageDB(dbs[i].get()))
            dlg->ModifyLockCount(delta);
}

template <class T>
static void AddObjectToChore(Handle<T>& h, void* chore) {
    T* obj = h.IsEmpty() ? nullptr : h.GetObject();
    if (!obj) return;
    Meta::MetaOperation_AddToChore(obj, MetaClassDescription_Typed<T>::GetMetaClassDescription(), nullptr, chore);
    if (HandleObjectInfo* info = h.GetHandleObjectInfo()) info->Load();
}

static MetaOpResult AddToChoreOp(void* obj, const MetaClassDescription* desc, const MetaMemberDescription* member,
                                 void* ud) {
    auto* res = static_cast<LanguageRes*>(obj);
    Meta::MetaOperation_AddToChore(obj, desc, member, ud);
    if (res->mIDAlias) res = LanguageDB::FindResourceGlobal(res->mIDAlias, nullptr, true);
    if (!res) return eMetaOp_Succeed;
    AddObjectToChore(res->mhAnimation, ud);
    AddObjectToChore(res->mhVoiceData, ud);
    return eMetaOp_Succeed;
}

// An agent property of that name as an animation or chore, parents searched.
static bool AgentAnimOrChore(Agent* agent, const char* key, AnimOrChore& out) {
    if (!agent) return false;
    PropertySet* props = agent->GetProps().IsEmpty() ? nullptr : agent->GetProps().GetObject();
    return props && props->GetKeyValue(Symbol(key), out, PropertySet::eSearchParents);
}

static MetaOpResult AddToChoreInstOp(void* obj, const MetaClassDescription*, const MetaMemberDescription*,
                                     void* ud) {
    auto* res = static_cast<LanguageRes*>(obj);
    auto* inst = static_cast<ChoreAgentInst*>(ud);
    PlaybackController* c = inst ? inst->GetResourceController() : nullptr;
    if (!c || !res) return eMetaOp_NotHandled;
    int id = -1;
    if (!GetLocalizationServices().mDlgCurrentDialogID(id)) id = -1;
    const uint32_t choreFlags = SpokenLine::Begin(inst, c, LanguageRes::kLipSyncAnimationPriority, id,
                                                  Handle<LanguageRes>(res->GetResourceName()));

    if (res->mIDAlias) res = LanguageDB::FindResourceGlobal(res->mIDAlias, nullptr, true);
    if (!res) return eMetaOp_Succeed;
    const bool silent = res->mFlags.Test(LanguageRes::eIsSilent);
    Agent* agent = inst->GetAgent();
    if (!(choreFlags & 0x2) && !silent) {
        Handle<Animation> anim = res->RetrieveAnimation(true);
        if (anim.IsEmpty() || !anim.GetObject()) {
            AnimOrChore mumble;
            if (AgentAnimOrChore(agent, "Mumble Mouth Animation", mumble)) {
                if (!mumble.mhAnim.IsEmpty() && mumble.mhAnim.GetObject()) anim = mumble.mhAnim;
                else if (!mumble.mhChore.IsEmpty() && mumble.mhChore.GetObject())
                    SpokenLine::AddToInst(mumble.mhChore.GetObject(), MetaClassDescription_Typed<Chore>::GetMetaClassDescription(),
                                 inst);
            }
        }
        if (!anim.IsEmpty() && anim.GetObject())
            SpokenLine::AddToInst(anim.GetObject(), MetaClassDescription_Typed<Animation>::GetMetaClassDescription(), inst);
        AnimOrChore phoneme;
        if (AgentAnimOrChore(agent, "Phoneme Base Animation", phoneme) && phoneme)
            SpokenLine::AddToInst(phoneme.GetObjectPointer(), phoneme.GetObjectMetaClassDescription(), inst);
    }
    Handle<SoundData> voice = res->RetrieveVoiceData(true);
    if (!silent && !voice.IsEmpty() && voice.GetObject())
        SpokenLine::AddToInst(voice.GetObject(), MetaClassDescription_Typed<SoundData>::GetMetaClassDescription(), inst);
    return eMetaOp_Succeed;
}

static MetaOpResult Succeed(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

void LanguageResLocal::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, LanguageResLocal, mPrefix);
    META_MEMBER(pDesc, LanguageResLocal, mText);
    META_MEMBER_FLAGS(pDesc, LanguageResLocal, mLocalInfo, MetaMemberFlag_0x20);
}

void LanguageRes::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "lang";
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToCache, &AddToCacheOp);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToChore, &AddToChoreOp);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToChoreInst, &AddToChoreInstOp);
    pDesc->InstallSpecializedMetaOperation(eMetaOpGetLength, &GetLengthOp);
    pDesc->InstallSpecializedMetaOperation(eMetaOpScriptLock, &Succeed);
    pDesc->InstallSpecializedMetaOperation(eMetaOpScriptUnlock, &Succeed);
    pDesc->InstallSpecializedMetaOperation(eMetaOpLoad, &LoadOp);
    pDesc->InstallSpecializedMetaOperation(eMetaOpExistsResource, &ExistsOp);
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpResourceLock, [](void* obj, const MetaClassDescription*, const MetaMemberDescription*, void*) {
            LockOwningDialogs(static_cast<LanguageRes*>(obj), 1);
            return eMetaOp_Succeed;
        });
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpResourceUnlock, [](void* obj, const MetaClassDescription*, const MetaMemberDescription*, void*) {
            LockOwningDialogs(static_cast<LanguageRes*>(obj), -1);
            return eMetaOp_Succeed;
        });
    META_MEMBER_FLAGS(pDesc, LanguageRes, mID, MetaMemberFlag_0x20);
    META_MEMBER(pDesc, LanguageRes, mIDAlias);
    META_MEMBER(pDesc, LanguageRes, mhAnimation);
    META_MEMBER(pDesc, LanguageRes, mhVoiceData);
    META_MEMBER_FLAGS(pDesc, LanguageRes, mLocalData, MetaMemberFlag_0x20);
    META_MEMBER_FLAGS(pDesc, LanguageRes, mLengthOverride, MetaMemberFlag_0x20);
    META_MEMBER_FLAGS(pDesc, LanguageRes, mResolvedLocalData, MetaMemberFlag_0x20);
    META_MEMBER(pDesc, LanguageRes, mFlags)
        ->AddFlagValue("Synthesized", eSynthesized)
        .AddFlagValue("Lipsync ignore text", eLipsyncIgnoreText)
        .AddFlagValue("Hide Subtitles", eHideSubtitles)
        .AddFlagValue("Is Voiced", eIsVoiced)
        .AddFlagValue("Is Silent", eIsSilent)
        .AddFlagValue("No Anim", eNoAnim);   // the resolved bit has no display name
}
