// Links, chain heads, the node and child bases, child sets with their
// polymorphic stream form, and the kind registries.
#include "DialogGraph/DlgNode.h"

#include "DialogGraph/DlgSystemSettings.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

std::vector<const DlgNodeClassInfo*> DlgNode::msNodeClasses;
std::vector<const DlgChildClassInfo*> DlgChild::msChildClasses;

// ---- polymorphic objects

bool DlgDescDerivesFrom(const MetaClassDescription* desc, const MetaClassDescription* base) {
    if (!desc || !base) return false;
    if (desc == base) return true;
    for (const MetaMemberDescription* m = desc->mpFirstMember; m; m = m->mpNextMember)
        if ((m->mFlags & MetaMemberFlag_BaseClass) && DlgDescDerivesFrom(m->GetMemberClassDescription(), base))
            return true;
    return false;
}

void* DlgReadPolymorphic(MetaStream* stream, const MetaClassDescription* base, const char* reader,
                         const MetaClassDescription** outDesc) {
    Symbol classSymbol;
    stream->serialize_Symbol(classSymbol);
    if (stream->GetErrorBits()) return nullptr;
    const MetaClassDescription* desc = MetaClassDescription::FindMetaClassDescription(classSymbol);
    const char* why = nullptr;
    void* obj = nullptr;
    // Only kinds of the expected base are made from a file's class symbol.
    if (!desc) why = "an object of an unknown class";
    else if (!DlgDescDerivesFrom(desc, base)) why = "an object that is not a";
    else if (!(obj = desc->New())) why = "an object of a class that cannot be made:";
    if (why) {
        ConsoleMessage(0) << reader << ": \"" << stream->GetName() << "\": " << why
                          << (desc ? String(" ") + base->GetToolDescriptionName() : String()) << " (\""
                          << (desc ? desc->GetToolDescriptionName() : classSymbol.GetToolString()) << "\")\n";
        stream->SetErrorBits(MetaStream::eMetaStreamError_Corrupt);
        return nullptr;
    }
    bool ok = stream->EnterNesting();
    if (ok) {
        ok = PerformMetaSerialize(stream, obj, desc) && !stream->GetErrorBits();
        stream->LeaveNesting();
    }
    if (!ok) {
        desc->Delete(obj);
        return nullptr;
    }
    if (outDesc) *outDesc = desc;
    return obj;
}

bool DlgWritePolymorphic(MetaStream* stream, void* obj, const MetaClassDescription* desc) {
    desc->CastToConcreteObject(&obj, &desc);
    Symbol classSymbol = desc->GetDescriptionSymbol();
    stream->serialize_Symbol(classSymbol);
    return PerformMetaSerialize(stream, obj, desc);
}

// ---- DlgNodeLink and DlgChainHead

MetaClassDescription* DlgNodeLink::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<DlgNodeLink>::GetMetaClassDescription();
}

static MetaOpResult Succeed(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

void DlgNodeLink::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, DlgNodeLink, DlgObjIDOwner);
    META_MEMBER(pDesc, DlgNodeLink, mRequiredCCType);
    // A link's id is its target's: regenerating ids leaves it alone.
    pDesc->InstallSpecializedMetaOperation(eMetaOpGenerateID, &Succeed);
}

DlgChainHead::DlgChainHead(bool generate) {
    if (generate) mDlgObjID.Generate();
}

MetaClassDescription* DlgChainHead::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<DlgChainHead>::GetMetaClassDescription();
}

void DlgChainHead::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, DlgChainHead, DlgObjIDOwner);
    META_MEMBER(pDesc, DlgChainHead, mLink);
}

const Symbol* DlgStatePropKeyOwner::GetPropKey(int index) const {
    auto it = mStateKeys.find(index);
    return it == mStateKeys.end() ? nullptr : &it->second;
}

// ---- DlgNode

DlgNode::DlgNode(int chainContext)
    // DlgObjID() is the null id without reading msNULL: the kinds' example
    // nodes are built while statics are still being set up.
    : mPrev(DlgObjID(), chainContext), mNext(DlgObjID(), chainContext),
      mChainContextTypeID(chainContext) {}

DlgNode::DlgNode(const DlgNode& other)
    : WeakPointerID(other), DlgObjIDOwner(other), DlgObjectPropsOwner(other), DlgVisibilityConditionsOwner(other),
      DlgStatePropKeyOwner(other), TaskOwner(other), mPrev(other.mPrev), mNext(other.mNext), mName(other.mName),
      mFlags(other.mFlags), mChainContextTypeID(other.mChainContextTypeID) {}

void DlgNode::Initialize() {
    if (mChainContextTypeID == DlgConstants::eCCUnspecified) {
        const unsigned flags = GetClassFlags();
        int context = mChainContextTypeID;
        if (flags & DlgConstants::eClassAction) context = DlgConstants::eCCAction;
        else if (flags & DlgConstants::eClassData) context = DlgConstants::eCCData;
        if (context != mChainContextTypeID) {
            mChainContextTypeID = context;
            mPrev.mRequiredCCType = context;
            mNext.mRequiredCCType = context;
        }
    }
    UpdateSystemParents();
}

bool DlgNode::CollectLanguage(std::vector<const LanguageResProxy*>&) const { return false; }

DlgNodeInstance* DlgNode::CreateInstance(DlgContext*, const Handle<Dlg>&) { return nullptr; }

void DlgNode::GetSystemParentMatches(DlgObjectProps::PropsTypeT type, std::set<Handle<PropertySet>>& out) {
    Handle<DlgSystemSettings> settings = DlgSystemSettings::GetSettings();
    if (DlgSystemSettings* s = settings.GetObject())
        if (const DlgObjectPropsMap* map = s->GetPropsMap(type)) map->GetMatches(this, out);
}

int DlgNode::GetOrderedChildSets(std::vector<DlgChildSet*>&) const { return 0; }

DlgChildSet* DlgNode::FindChildSet(const Symbol& name) const {
    auto it = mChildSets.find(name);
    return it == mChildSets.end() ? nullptr : it->second;
}

DlgChild* DlgNode::FindChild(const Symbol& name) const {
    for (const auto& [key, set] : mChildSets)
        for (DlgChild* c : set->GetChildren())
            if (c->mName == name) return c;
    return nullptr;
}

DlgChild* DlgNode::FindChild(const DlgObjID& id) const {
    for (const auto& [key, set] : mChildSets)
        if (DlgChild* c = set->FindChild(id)) return c;
    return nullptr;
}

bool DlgNode::FindChildren(Set<Ptr<DlgChild>>& out) const {
    bool added = false;
    for (const auto& [key, set] : mChildSets)
        for (DlgChild* c : set->GetChildren()) added = out.insert(c).second || added;
    return added;
}

DlgChildSet* DlgNode::FindChildSetWithChild(const DlgObjID& id, Symbol& setName, int* position) const {
    for (const auto& [key, set] : mChildSets) {
        int pos = -1;
        if (set->FindChild(id, &pos)) {
            setName = key;
            if (position) *position = pos;
            return set;
        }
    }
    setName = Symbol("");
    if (position) *position = -1;
    return nullptr;
}

int DlgNode::GetLinks(std::vector<DlgObjID>& out) const {
    const size_t before = out.size();
    std::vector<DlgChildSet*> sets;
    GetOrderedChildSets(sets);
    for (const DlgChildSet* set : sets)
        for (const DlgChild* c : set->GetChildren())
            if (!c->mLink.GetID().IsNull()) out.push_back(c->mLink.GetID());
    if (!mNext.GetID().IsNull()) out.push_back(mNext.GetID());
    return (int)(out.size() - before);
}

DlgObjID DlgNode::GetPrevChainHeadID() const {
    return mFlags.Test(eBeginsChain) ? mPrev.GetID() : DlgObjID::msNULL;
}

void DlgNode::Shutdown() { msNodeClasses.clear(); }

void DlgNode::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, DlgNode, DlgObjIDOwner);
    META_BASECLASS(pDesc, DlgNode, DlgVisibilityConditionsOwner);
    META_BASECLASS(pDesc, DlgNode, DlgObjectPropsOwner);
    META_BASECLASS(pDesc, DlgNode, TaskOwner);
    META_MEMBER(pDesc, DlgNode, mPrev);
    META_MEMBER(pDesc, DlgNode, mNext);
    META_MEMBER(pDesc, DlgNode, mName);
    META_MEMBER(pDesc, DlgNode, mFlags);
    META_MEMBER(pDesc, DlgNode, mChainContextTypeID);
}

// ---- DlgChild

void DlgChild::Initialize(bool generate) {
    if (generate) mDlgObjID.Generate();
    UpdateSystemParents();
}

void DlgChild::GetSystemParentMatches(DlgObjectProps::PropsTypeT type, std::set<Handle<PropertySet>>& out) {
    Handle<DlgSystemSettings> settings = DlgSystemSettings::GetSettings();
    if (DlgSystemSettings* s = settings.GetObject())
        if (const DlgObjectPropsMap* map = s->GetPropsMap(type)) map->GetMatches(this, out);
}

DlgChildInstance* DlgChild::CreateInstance(DlgContext*, const Handle<Dlg>&, DlgNode*, const DlgObjID&) {
    return nullptr;
}

void DlgChild::Shutdown() { msChildClasses.clear(); }

static MetaOpResult ChildUniqueID(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                  void* pUserData) {
    if (pUserData) *static_cast<DlgObjID*>(pUserData) = static_cast<DlgChild*>(pObj)->GetID();
    return eMetaOp_Succeed;
}

void DlgChild::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, DlgChild, DlgChainHead);
    META_MEMBER(pDesc, DlgChild, mName);
    META_BASECLASS(pDesc, DlgChild, DlgVisibilityConditionsOwner);
    META_BASECLASS(pDesc, DlgChild, DlgObjectPropsOwner);
    pDesc->InstallSpecializedMetaOperation(eMetaOpGetUniqueID, &ChildUniqueID);
}

// ---- DlgChildSet

DlgChildSet::DlgChildSet(const DlgChildSet& other) { *this = other; }

DlgChildSet& DlgChildSet::operator=(const DlgChildSet& other) {
    if (this == &other) return *this;
    Clear();
    // Each child is copied with its own class, so copies never share one.
    for (DlgChild* c : other.mChildren) {
        const MetaClassDescription* desc = c->GetMetaClassDescription();
        void* obj = dynamic_cast<void*>(c);
        if (!desc->mGlue.CopyConstruct) continue;
        void* copy = desc->New();
        if (!copy) continue;
        desc->Destroy(copy);
        desc->CopyConstruct(copy, obj);
        mChildren.push_back(static_cast<DlgChild*>(
            desc->CastToBase(copy, MetaClassDescription_Typed<DlgChild>::GetMetaClassDescription())));
    }
    return *this;
}

MetaClassDescription* DlgChildSet::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<DlgChildSet>::GetMetaClassDescription();
}

DlgChild* DlgChildSet::GetChild(int index) const {
    return index >= 0 && index < (int)mChildren.size() ? mChildren[(size_t)index] : nullptr;
}

DlgChild* DlgChildSet::FindChild(const DlgObjID& id, int* position) const {
    for (size_t i = 0; i < mChildren.size(); ++i)
        if (mChildren[i]->GetID() == id) {
            if (position) *position = (int)i;
            return mChildren[i];
        }
    if (position) *position = -1;
    return nullptr;
}

void DlgChildSet::Clear() {
    for (DlgChild* c : mChildren) delete c;
    mChildren.clear();
}

bool DlgChildSet::Serialize(MetaStream* stream) {
    const MetaClassDescription* childBase = MetaClassDescription_Typed<DlgChild>::GetMetaClassDescription();
    int count = (int)mChildren.size();
    stream->serialize_int(count);
    if (stream->IsWrite()) {
        bool ok = true;
        for (DlgChild* c : mChildren) ok = DlgWritePolymorphic(stream, dynamic_cast<void*>(c), c->GetMetaClassDescription()) && ok;
        return ok;
    }
    Clear();
    // A child is at least its class symbol.
    if (!stream->CheckCount(count, 8, "DlgChildSet")) return false;
    for (int i = 0; i < count; ++i) {
        const MetaClassDescription* desc = nullptr;
        void* obj = DlgReadPolymorphic(stream, childBase, "DlgChildSet::Serialize", &desc);
        if (!obj) return false;
        mChildren.push_back(static_cast<DlgChild*>(desc->CastToBase(obj, childBase)));
    }
    return true;
}

static MetaOpResult ChildSetSerialize(void* pObj, const MetaClassDescription* pDesc, const MetaMemberDescription*,
                                      void* pUserData) {
    auto* stream = static_cast<MetaStream*>(pUserData);
    void* obj = pObj;
    const MetaClassDescription* desc = pDesc;
    // The derived sets add nothing; the base's object is what streams.
    DlgChildSet* set = static_cast<DlgChildSet*>(
        desc->CastToBase(obj, MetaClassDescription_Typed<DlgChildSet>::GetMetaClassDescription()));
    return stream && set && set->Serialize(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}

static MetaOpResult ChildSetGenerateID(void* pObj, const MetaClassDescription* pDesc,
                                       const MetaMemberDescription* pCtx, void* pUserData) {
    PerformMetaOperationOnMembers(pObj, pDesc, pCtx, eMetaOpGenerateID, Meta::MetaOperation_GenerateID, pUserData);
    DlgChildSet* set = static_cast<DlgChildSet*>(
        pDesc->CastToBase(pObj, MetaClassDescription_Typed<DlgChildSet>::GetMetaClassDescription()));
    if (!set) return eMetaOp_Fail;
    for (DlgChild* c : set->GetChildren()) {
        void* obj = dynamic_cast<void*>(c);
        const MetaClassDescription* desc = c->GetMetaClassDescription();
        PerformMetaOperation(obj, desc, nullptr, eMetaOpGenerateID, Meta::MetaOperation_GenerateID, pUserData);
    }
    return eMetaOp_Succeed;
}

// Object state and typed collection go over each child with its own class.
template <int Op, MetaOperation Default, bool AllMustSucceed>
static MetaOpResult ChildSetOverChildren(void* pObj, const MetaClassDescription* pDesc, const MetaMemberDescription*,
                                         void* pUserData) {
    DlgChildSet* set = static_cast<DlgChildSet*>(
        pDesc->CastToBase(pObj, MetaClassDescription_Typed<DlgChildSet>::GetMetaClassDescription()));
    if (!set) return eMetaOp_Fail;
    bool ok = true;
    for (DlgChild* c : set->GetChildren())
        ok = PerformMetaOperation(dynamic_cast<void*>(c), c->GetMetaClassDescription(), nullptr, Op, Default,
                                  pUserData) != eMetaOp_Fail && ok;
    return ok || !AllMustSucceed ? eMetaOp_Succeed : eMetaOp_Fail;
}

void DlgChildSet::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &ChildSetSerialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpGenerateID, &ChildSetGenerateID);
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpObjectState, &ChildSetOverChildren<eMetaOpObjectState, Meta::MetaOperation_ObjectState, true>);
    pDesc->InstallSpecializedMetaOperation(
        eMetaOpCollectTyped, &ChildSetOverChildren<eMetaOpCollectTyped, Meta::MetaOperation_CollectTyped, false>);
}
