// Proxies resolve through the global database lookup each time: no cache.
#include "Localization/LanguageResProxy.h"

#include "Localization/LanguageDB.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"

LanguageRes* LanguageResProxy::GetLanguageRes(LocalizeInfo& info, bool followAlias) const {
    if (mID == 0) return nullptr;
    LanguageDB* db = nullptr;
    LanguageRes* res = LanguageDB::FindResourceGlobal(mID, &db, followAlias);
    if (db) info = db->GetActiveLocalizations();
    return res;
}

String LanguageResProxy::GetText(bool followAlias, bool) const {
    LocalizeInfo info;
    const LanguageRes* res = GetLanguageRes(info, followAlias);
    return res ? res->GetText(info, false) : String();
}

String LanguageResProxy::GetPrefix(bool followAlias, bool) const {
    LocalizeInfo info;
    const LanguageRes* res = GetLanguageRes(info, followAlias);
    return res ? res->GetPrefix(info, false) : String();
}

const Flags& LanguageResProxy::GetFlags(bool followAlias, bool) const {
    static const Flags kNone;
    LocalizeInfo info;
    const LanguageRes* res = GetLanguageRes(info, followAlias);
    return res ? res->mFlags : kNone;
}

void LanguageResProxy::Initialize() {}
void LanguageResProxy::Shutdown() {}

void LanguageResProxy::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpObjectState, [](void* obj, const MetaClassDescription* d, const MetaMemberDescription* m, void* ud) {
            Meta::MetaOperation_ObjectState(obj, d, m, ud);
            return eMetaOp_Succeed;
        });
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpToString, [](void* obj, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
            if (!obj || !ud) return eMetaOp_Fail;
            *static_cast<String*>(ud) = static_cast<LanguageResProxy*>(obj)->GetText(true);
            return eMetaOp_Succeed;
        });
    META_MEMBER(pDesc, LanguageResProxy, mID);
}
