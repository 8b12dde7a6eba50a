// Classic proxies: only the id is stored; the cache is filled from the game
// database when the proxy is read and whenever a caller refreshes it.
#include "Localization/LanguageResourceProxy.h"

#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"

bool LanguageResourceProxy::msbRetainIDOnCopy = true;

LanguageResourceProxy& LanguageResourceProxy::operator=(const LanguageResourceProxy& other) {
    if (this == &other) return *this;
    mElems = other.mElems;
    if (msbRetainIDOnCopy) {
        mLangID = other.mLangID;
    } else {
        mLangID = kUninitID;
        mElems.mShared = false;
        mElems.mAllowSharing = true;
    }
    return *this;
}

Ptr<LanguageResource> LanguageResourceProxy::GetLangRes() const {
    LanguageDatabase* db = LanguageDatabase::GetGameLangDBObject();
    return db ? db->GetResource(mLangID) : Ptr<LanguageResource>();
}

void LanguageResourceProxy::CopyFrom(const LanguageResource& res) {
    mElems.mPrefix = res.mPrefix;
    mElems.mText = res.mText;
    mElems.mShared = res.mShared;
    mElems.mAllowSharing = res.mAllowSharing;
    mElems.mhAnimation = res.mhAnimation;
    mElems.mhVoiceData = res.mhVoiceData;
    mElems.mNoAnim = res.mbNoAnim;
    mElems.mFlags = res.mFlags.mFlags;
}

void LanguageResourceProxy::RefreshFromDB() {
    LanguageDatabase* db = LanguageDatabase::GetGameLangDBObject();
    if (!db) {
        ConsoleMessage(0) << "Error in LanguageResourceProxy::RefreshFromDB(), cannot open game language database\n";
        return;
    }
    if (Ptr<LanguageResource> res = db->GetResource(mLangID)) CopyFrom(*res);
    else mElems.Clear();
}

String LanguageResourceProxy::GetText(bool refresh) {
    if (refresh) RefreshFromDB();
    return mElems.mText;
}

String LanguageResourceProxy::GetPrefix(bool refresh) {
    if (refresh) RefreshFromDB();
    return mElems.mPrefix;
}

void LanguageResourceProxy::Initialize(const Handle<LanguageDatabase>& given) {
    LanguageDatabase* db = given.IsEmpty() ? LanguageDatabase::GetGameLangDBObject() : given.GetObject();
    if (!db) {
        if (given.IsEmpty())
            ConsoleMessage(0) << "Error in LanguageResourceProxy::Initialize(), cannot open game language database\n";
        return;
    }
    if (Ptr<LanguageResource> res = db->GetResource(mLangID)) CopyFrom(*res);
}

void LanguageResourceProxy::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpSerialize, [](void* obj, const MetaClassDescription* d, const MetaMemberDescription* m, void* ud) {
            const MetaOpResult r = Meta::MetaOperation_Serialize(obj, d, m, ud);
            static_cast<LanguageResourceProxy*>(obj)->Initialize(Handle<LanguageDatabase>());
            return r;
        });
    META_MEMBER(pDesc, LanguageResourceProxy, mLangID);
}
