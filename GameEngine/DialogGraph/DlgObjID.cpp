// Dialog object ids: the null id, generation, registration and the
// GenerateID pass that gives an owner and what it holds new ids.
#include "DialogGraph/DlgObjID.h"

#include <atomic>
#include <random>
#include <string>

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

void DlgObjID::Generate() {
    String text = GetSystemGUIDString();
    // Without a platform GUID every id would be the same: a random process
    // seed and a counter stand in.
    if (text.empty()) {
        static const uint64_t sSeed = ((uint64_t)std::random_device{}() << 32) ^ std::random_device{}();
        static std::atomic<uint64_t> sCounter{0};
        text = "DlgObjID-" + std::to_string(sSeed) + "-" + std::to_string(++sCounter);
    }
    mID = Symbol(text);
}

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
