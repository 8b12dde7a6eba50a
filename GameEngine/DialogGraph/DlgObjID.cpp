// Dialog object ids: the null id, generation, registration and the
// GenerateID pass that gives an owner and what it holds new ids.
#include "DialogGraph/DlgObjID.h"

#include "Foundation/UID.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/PerformMetaOperation.h"

// Built on first use, so ids made by other static objects are null ids too.
static const Symbol& NullSymbol() {
    static const Symbol sNull("_*_**_TheEnd_**_*_");
    return sNull;
}

const DlgObjID DlgObjID::msNULL{DlgObjID::NullTag{}};

DlgObjID::DlgObjID(NullTag) : mID(NullSymbol()) {}

DlgObjID::DlgObjID() : mID(NullSymbol()) {}

bool DlgObjID::IsNull() const { return mID == NullSymbol(); }

void DlgObjID::Generate() { mID = Symbol(GetSystemGUIDString()); }

void DlgObjID::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueTypeData;
    META_MEMBER(pDesc, DlgObjID, mID);
}

MetaClassDescription* DlgObjIDOwner::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<DlgObjIDOwner>::GetMetaClassDescription();
}

static MetaOpResult OwnerGenerateID(void* pObj, const MetaClassDescription* pDesc, const MetaMemberDescription* pCtx,
                                    void* pUserData) {
    static_cast<DlgObjIDOwner*>(pObj)->GetID().Generate();
    return PerformMetaOperationOnMembers(pObj, pDesc, pCtx, eMetaOpGenerateID, Meta::MetaOperation_GenerateID,
                                         pUserData);
}

void DlgObjIDOwner::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, DlgObjIDOwner, mDlgObjID);
    pDesc->InstallSpecializedMetaOperation(eMetaOpGenerateID, &OwnerGenerateID);
}
