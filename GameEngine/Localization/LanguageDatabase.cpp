// Classic lines: text normalisation, lengths, the game database switch, and
// what a line adds to a chore instance.
#include "Localization/LanguageDatabase.h"

#include <cstdlib>

#include "Animation/Chore.h"
#include "Animation/ChoreAgentInst.h"
#include "Foundation/ConsoleBase.h"
#include "Game/GameEngine.h"
#include "Localization/LanguageDB.h"
#include "Localization/LanguageRes.h"
#include "Localization/LocalizationServices.h"
#include "Localization/SpokenLine.h"
#include "Localization/Subtitle.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"

const char* const LanguageResource::msStripCommentsKey = "Strip director's comments";

static Handle<LanguageDatabase>& GameDB() {
    static Handle<LanguageDatabase> shLangDb;
    return shLangDb;
}

// ---- LanguageResource

LanguageResource::LanguageResource(const LanguageResource& o)
    : mId(o.mId), mPrefix(o.mPrefix), mText(o.mText), mhAnimation(o.mhAnimation), mhVoiceData(o.mhVoiceData),
      mShared(o.mShared), mAllowSharing(o.mAllowSharing), mbNoAnim(o.mbNoAnim), mFlags(o.mFlags), mName(o.mName) {}

LanguageResource& LanguageResource::operator=(const LanguageResource& o) {
    if (this == &o) return *this;
    mId = o.mId;
    mPrefix = o.mPrefix;
    mText = o.mText;
    mhAnimation = o.mhAnimation;
    mhVoiceData = o.mhVoiceData;
    mShared = o.mShared;
    mAllowSharing = o.mAllowSharing;
    mbNoAnim = o.mbNoAnim;
    mFlags = o.mFlags;
    mName = o.mName;
    mbOverrideLooked = false;
    return *this;
}

LanguageResource::~LanguageResource() { mpLipsyncAnimation.DeleteObject(); }

void LanguageResource::SetID(int id) {
    mId = id;
    mName = String::Format("%d.langres", id);
    SetDirty(true);
}

void LanguageResource::SetText(const String& text) {
    mText = text;
    LanguageDatabase::EnforceNewlines(mText);
    const size_t first = mText.find_first_not_of(" \t\r\n");
    if (first == String::npos) mText.clear();
    else mText = String(mText.substr(first, mText.find_last_not_of(" \t\r\n") - first + 1));
    SetDirty(true);
}

void LanguageResource::SetDirty(bool dirty) {
    mbDirty = dirty;
    if (dirty) mbOverrideLooked = false;
}

Handle<SoundData> LanguageResource::RetrieveVoiceData() const {
    if (!mhVoiceData.GetObjectName().empty()) return mhVoiceData;
    Handle<SoundData> voice(String::Format("%d.wav", mId));
    return voice.GetObject() ? voice : Handle<SoundData>();
}

Handle<Animation> LanguageResource::RetrieveAnimation() const {
    if (mbNoAnim) return Handle<Animation>();
    if (!mhAnimation.GetObjectName().empty()) return mhAnimation;
    return Handle<Animation>(String::Format("%d.anm", mId));
}

float LanguageResource::GetVoiceLength() const {
    Handle<SoundData> voice = RetrieveVoiceData();
    SoundData* d = voice.IsEmpty() ? nullptr : voice.GetObject();
    return d ? d->GetLength() : 0.0f;
}

float LanguageResource::GetTextLength() const {
    const float minimum = GameEngine::GetTextMinSeconds();
    const float timed = float(mText.size()) * GameEngine::GetTextSecondsPerLetter();
    return timed >= minimum ? timed : minimum;
}

float LanguageResource::GetLength() {
    if (mFlags.Test(eIsSilent) && !mbOverrideLooked) {
        mLengthOverride = LanguageSilentCommandLength(mText);
        if (mLengthOverride <= 0.0f) mLengthOverride = -1.0f;
        mbOverrideLooked = true;
    }
    if (mbOverrideLooked && mLengthOverride > 0.0f) return mLengthOverride;
    Handle<SoundData> voice = RetrieveVoiceData();
    if (!voice.IsEmpty() && voice.GetObject()) return GetVoiceLength();
    return GetTextLength();
}

// ---- Meta operations of LanguageResource

static MetaOpResult ResourceLoadOp(void*, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
    auto* info = static_cast<HandleObjectInfo::LoadInfo*>(ud);
    LanguageDatabase* db = LanguageDatabase::GetGameLangDBObject();
    if (!db) return eMetaOp_Succeed;
    const int id = std::atoi(info->mName.c_str());
    if (Ptr<LanguageResource> res = db->GetResource(id)) {
        info->mpObject = res.get();
        info->mbLoaded = true;
    } else {
        ConsoleMessage(0) << "Warning, attempting to load non-existent language resource with id: " << id << "\n";
    }
    return eMetaOp_Succeed;
}

static MetaOpResult ResourceExistsOp(void*, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
    auto* info = static_cast<HandleObjectInfo::ExistsInfo*>(ud);
    LanguageDatabase* db = LanguageDatabase::GetGameLangDBObject();
    if (!db) return eMetaOp_Succeed;
    const int id = std::atoi(info->mName.c_str());
    info->mbExists = db->GetResource(id).get() != nullptr;
    if (!info->mbExists)
        ConsoleMessage(0) << "Warning, attempting to load non-existent language resource with id: " << id << "\n";
    return eMetaOp_Succeed;
}

static MetaOpResult ResourceAddToChoreInstOp(void* obj, const MetaClassDescription*, const MetaMemberDescription*,
                                             void* ud) {
    auto* res = static_cast<LanguageResource*>(obj);
    auto* inst = static_cast<ChoreAgentInst*>(ud);
    PlaybackController* c = inst ? inst->GetResourceController() : nullptr;
    if (!c || !res) return eMetaOp_NotHandled;
    int id = -1;
    if (!GetLocalizationServices().mClassicBuildingInstanceID(id)) id = -1;
    const uint32_t choreFlags =
        SpokenLine::Begin(inst, c, LanguageResource::kLipSyncAnimationPriority, id,
                          Handle<LanguageResource>(String::Format("%d.langres", res->mId)));
    const bool silent = res->mFlags.Test(LanguageResource::eIsSilent);
    if (!(choreFlags & (0x2 | 0x400)) && !silent) {
        Handle<Animation> anim = res->RetrieveAnimation();
        if (!anim.IsEmpty() && anim.GetObject())
            SpokenLine::AddToInst(anim.GetObject(), MetaClassDescription_Typed<Animation>::GetMetaClassDescription(), inst);
    }
    Handle<SoundData> voice = res->RetrieveVoiceData();
    if (!silent && !voice.IsEmpty() && voice.GetObject())
        SpokenLine::AddToInst(voice.GetObject(), MetaClassDescription_Typed<SoundData>::GetMetaClassDescription(), inst);
    return eMetaOp_Succeed;
}

static MetaOpResult Succeed(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

void LanguageResource::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "langres";
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpSerialize, [](void* obj, const MetaClassDescription* d, const MetaMemberDescription* m, void* ud) {
            const MetaOpResult r = Meta::MetaOperation_Serialize(obj, d, m, ud);
            auto* res = static_cast<LanguageResource*>(obj);
            res->SetID(res->mId);
            return r;
        });
    pDesc->InstallSpecializedMetaOperation(eMetaOpLoad, &ResourceLoadOp);
    pDesc->InstallSpecializedMetaOperation(eMetaOpExistsResource, &ResourceExistsOp);
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpGetLength, [](void* obj, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
            if (ud) *static_cast<float*>(ud) = static_cast<LanguageResource*>(obj)->GetLength();
            return eMetaOp_Succeed;
        });
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToChoreInst, &ResourceAddToChoreInstOp);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToChore, &Succeed);
    pDesc->InstallSpecializedMetaOperation(eMetaOpScriptLock, &Succeed);
    pDesc->InstallSpecializedMetaOperation(eMetaOpScriptUnlock, &Succeed);
    META_MEMBER(pDesc, LanguageResource, mId);
    META_MEMBER(pDesc, LanguageResource, mPrefix);
    META_MEMBER(pDesc, LanguageResource, mText);
    META_MEMBER(pDesc, LanguageResource, mhAnimation);
    META_MEMBER(pDesc, LanguageResource, mhVoiceData);
    META_MEMBER(pDesc, LanguageResource, mShared);
    META_MEMBER(pDesc, LanguageResource, mAllowSharing);
    META_MEMBER(pDesc, LanguageResource, mbNoAnim);
    META_MEMBER(pDesc, LanguageResource, mpLipsyncAnimation);
    META_MEMBER(pDesc, LanguageResource, mFlags)
        ->AddFlagValue("Is Silent", eIsSilent)
        .AddFlagValue("Is Voiced", eIsVoiced)
        .AddFlagValue("Hide Subtitles", eHideSubtitles)
        .AddFlagValue("Lipsync ignore text", eLipsyncIgnoreText)
        .AddFlagValue("Synthesized", eSynthesized);
}

// ---- LanguageDatabase

Ptr<LanguageResource> LanguageDatabase::GetResource(int id) const {
    return Ptr<LanguageResource>(const_cast<LanguageResource*>(mLanguageResources.ValueAtKey(id)));
}

Ptr<LanguageResource> LanguageDatabase::GetResourceByFile(const String& name) const {
    // An animation name anywhere beats a voice name, which beats an id.
    auto first = [&](auto matches) -> LanguageResource* {
        for (const auto& [key, res] : mLanguageResources)
            if (matches(res)) return const_cast<LanguageResource*>(&res);
        return nullptr;
    };
    if (LanguageResource* r = first([&](const LanguageResource& res) {
            return !res.mhAnimation.IsEmpty() && res.mhAnimation.GetObjectName() == name;
        }))
        return r;
    if (LanguageResource* r = first([&](const LanguageResource& res) {
            return !res.mhVoiceData.IsEmpty() && res.mhVoiceData.GetObjectName() == name;
        }))
        return r;
    const int id = std::atoi(name.c_str());
    if (id == 0) return nullptr;
    return first([&](const LanguageResource& res) { return res.mId == id; });
}

LanguageResource* LanguageDatabase::AddResource(int id) {
    if (id < 1) id = mLanguageResources.empty() ? 1 : mLanguageResources.rbegin()->first + 1;
    if (id < 1) return nullptr;   // the ids ran out
    LanguageResource& res = mLanguageResources[id];
    res.SetID(id);
    return &res;
}

void LanguageDatabase::EnforceNewlines(String& text) {
    text.ReplaceAllOccurrences("\r\n", "\n");
    text.ReplaceAllOccurrences("\r", "\n");
}

Handle<LanguageDatabase> LanguageDatabase::GetGameLangDB() { return GameDB(); }

LanguageDatabase* LanguageDatabase::GetGameLangDBObject() {
    Handle<LanguageDatabase>& h = GameDB();
    return h.IsEmpty() ? nullptr : h.GetObject();
}

static String BareName(const String& name) {
    String bare = name.FileName();
    bare.RemoveExtention();
    return bare;
}

// Line handles were bound to the old game database's entries: they are
// resolved again in the next one, and never point into a database that may
// unload.
static void ReleaseLineRecords() {
    ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache;
    if (!cache) return;
    const MetaClassDescription* lineDesc = MetaClassDescription_Typed<LanguageResource>::GetMetaClassDescription();
    for (HandleObjectInfo* info = cache->GetFirstObject(); info && info != HandleBase::kNotFound;
         info = cache->GetNextObject())
        if (info->mpObjectDescription == lineDesc && info->mpObject) {
            info->mpObject = nullptr;
            info->ResetLoadStatus();
        }
}

void LanguageDatabase::Shutdown() {
    Handle<LanguageDatabase>& h = GameDB();
    if (h.IsEmpty()) return;
    ReleaseLineRecords();
    if (h.Loaded()) GameEngine::EnabledLocalizedData(BareName(h.GetObjectName()), false);
    if (HandleObjectInfo* info = h.GetHandleObjectInfo()) info->LockAsNotUnloadable(false);
    h.Clear();
}

void LanguageDatabase::SetGameLangDB(const String& name) {
    Handle<LanguageDatabase> next(name);
    if (next == GameDB()) return;
    Shutdown();
    GameDB() = next;
    if (next.IsEmpty() || !next.GetObject()) return;
    GameEngine::EnabledLocalizedData(BareName(next.GetObjectName()), true);
    next.GetHandleObjectInfo()->LockAsNotUnloadable(true);
    LanguageDB::SetGameLanguage(BareName(name));
}

bool LanguageDatabase::InitializeGameLangDB() { return true; }
void LanguageDatabase::ReleaseGameLangDB() { Shutdown(); }

void LanguageDatabase::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "langdb";
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpSerialize, [](void* obj, const MetaClassDescription* d, const MetaMemberDescription* m, void* ud) {
            const MetaOpResult r = Meta::MetaOperation_Serialize(obj, d, m, ud);
            if (auto* stream = static_cast<MetaStream*>(ud)) static_cast<LanguageDatabase*>(obj)->mName = stream->GetName();
            return r;
        });
    pDesc->InstallSpecializedMetaOperation(eMetaOpOpenEditor, &Succeed);
    META_MEMBER(pDesc, LanguageDatabase, mLanguageResources);
}
