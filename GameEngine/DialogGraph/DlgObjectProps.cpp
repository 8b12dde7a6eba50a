// Node and child property sets: their stream form (flags, then one set per
// bit, empty sets left out), system parents, and the settings' group maps.
#include "DialogGraph/DlgObjectProps.h"

#include <algorithm>

#include "DialogGraph/DlgNode.h"
#include "DialogGraph/DlgSystemSettings.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"

namespace {
const DlgObjectProps::PropsTypeT kTypes[] = {DlgObjectProps::eUserProps, DlgObjectProps::eProductionProps,
                                             DlgObjectProps::eLangProps};

MetaOpResult NothingToShow(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}
}  // namespace

// ---- DlgObjectProps

DlgObjectProps::DlgObjectProps(const DlgObjectProps& other) { *this = other; }

DlgObjectProps& DlgObjectProps::operator=(const DlgObjectProps& other) {
    if (this == &other) return *this;
    Clear();
    for (int i = 0; i < 3; ++i)
        if (other.mpProps[i]) mpProps[i] = new PropertySet(*other.mpProps[i]);
    mFlags = other.mFlags;
    return *this;
}

PropertySet** DlgObjectProps::PropsByType(PropsTypeT type) {
    switch (type) {
    case eUserProps: return &mpProps[0];
    case eProductionProps: return &mpProps[1];
    case eLangProps: return &mpProps[2];
    }
    return nullptr;
}

bool DlgObjectProps::HasProps(PropsTypeT type) const {
    return (type == eUserProps || type == eProductionProps || type == eLangProps) && mFlags.Test(type);
}

PropertySet* DlgObjectProps::GetProps(PropsTypeT type) {
    PropertySet** slot = PropsByType(type);
    if (!slot) return nullptr;
    if (!*slot) {
        *slot = new PropertySet();
        mFlags.Set(type);
    }
    return *slot;
}

void DlgObjectProps::ClearProps(PropsTypeT type) {
    PropertySet** slot = PropsByType(type);
    if (!slot) return;
    delete *slot;
    *slot = nullptr;
    mFlags.Clear(type);
}

void DlgObjectProps::Clear() {
    for (PropsTypeT t : kTypes) ClearProps(t);
}

bool DlgObjectProps::Serialize(MetaStream* stream) {
    const bool reading = stream->IsRead();
    const Flags savedFlags = mFlags;
    PropertySet* saved[3] = {mpProps[0], mpProps[1], mpProps[2]};
    if (reading) Clear();
    // Empty sets are left out of the stream (and kept in memory).
    for (int i = 0; i < 3 && !reading; ++i)
        if (mpProps[i] && mpProps[i]->GetNumKeys() == 0) {
            mpProps[i] = nullptr;
            mFlags.Clear(kTypes[i]);
        }
    bool ok = Meta::MetaOperation_Serialize(this, MetaClassDescription_Typed<DlgObjectProps>::GetMetaClassDescription(),
                                            nullptr, stream) == eMetaOp_Succeed;
    for (int i = 0; i < 3 && ok; ++i) {
        if (!mFlags.Test(kTypes[i])) continue;
        PropertySet* set = reading ? GetProps(kTypes[i]) : mpProps[i];
        if (!set) continue;
        ok = PerformMetaSerialize(stream, set) && !stream->GetErrorBits();
    }
    if (reading) {
        // Only the bits of sets that exist.
        mFlags.mFlags &= (mpProps[0] ? 1u : 0u) | (mpProps[1] ? 2u : 0u) | (mpProps[2] ? 4u : 0u);
    } else {
        mFlags = savedFlags;
        for (int i = 0; i < 3; ++i) mpProps[i] = saved[i];
    }
    return ok;
}

static MetaOpResult PropsSerialize(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                   void* pUserData) {
    auto* stream = static_cast<MetaStream*>(pUserData);
    return stream && static_cast<DlgObjectProps*>(pObj)->Serialize(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}

void DlgObjectProps::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, DlgObjectProps, mFlags);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &PropsSerialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPanel, &NothingToShow);
}

// ---- DlgObjectPropsOwner

void DlgObjectPropsOwner::UpdateSystemParents() {
    for (DlgObjectProps::PropsTypeT type : {DlgObjectProps::eUserProps, DlgObjectProps::eProductionProps}) {
        std::set<Handle<PropertySet>> matches;
        GetSystemParentMatches(type, matches);
        if (mDlgObjectProps.HasProps(type)) mDlgObjectProps.GetProps(type)->ClearParents();
        if (matches.empty()) continue;
        PropertySet* props = mDlgObjectProps.GetProps(type);
        for (const Handle<PropertySet>& h : matches) props->AddParent(h, false);
    }
}

static MetaOpResult OwnerSerialize(void* pObj, const MetaClassDescription* pDesc, const MetaMemberDescription*,
                                   void* pUserData) {
    auto* stream = static_cast<MetaStream*>(pUserData);
    const MetaOpResult r = Meta::MetaOperation_Serialize(pObj, pDesc, nullptr, pUserData);
    if (stream && stream->IsRead()) static_cast<DlgObjectPropsOwner*>(pObj)->UpdateSystemParents();
    return r;
}

void DlgObjectPropsOwner::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, DlgObjectPropsOwner, mDlgObjectProps);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &OwnerSerialize);
}

// ---- DlgObjectPropsMap

bool DlgObjectPropsMap::GroupDefinition::Match(const DlgNode* node) const {
    if (!node) return false;
    if (mGroupCat == eAllNodesAndChildren || mGroupCat == eAllNodes) return true;
    const DlgNodeClassInfo* info = node->GetClassInfo();
    // A record without a class id (folder children) names no kind.
    return info && info->mClassID != 0 && mGroupCat == info->mClassID;
}

bool DlgObjectPropsMap::GroupDefinition::Match(const DlgChild* child) const {
    if (!child) return false;
    if (mGroupCat == eAllNodesAndChildren || mGroupCat == eAllChildren) return true;
    const DlgChildClassInfo* info = child->GetClassInfo();
    return info && info->mClassID != 0 && mGroupCat == info->mClassID;
}

static MetaOpResult GroupSerialize(void* pObj, const MetaClassDescription* pDesc, const MetaMemberDescription*,
                                   void* pUserData) {
    auto* stream = static_cast<MetaStream*>(pUserData);
    const MetaOpResult r = Meta::MetaOperation_Serialize(pObj, pDesc, nullptr, pUserData);
    auto* group = static_cast<DlgObjectPropsMap::GroupDefinition*>(pObj);
    if (stream && stream->IsRead() && group->mVer == 1) {
        group->mGroupCat += 999;
        group->mVer = 2;
        stream->SetWriteback();
    }
    return r;
}

void DlgObjectPropsMap::GroupDefinition::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, GroupDefinition, UID::Owner);
    META_MEMBER(pDesc, GroupDefinition, mGroupCat);
    META_MEMBER(pDesc, GroupDefinition, mVer);
    META_MEMBER(pDesc, GroupDefinition, mhProps);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &GroupSerialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPanel, &NothingToShow);
}

DlgObjectPropsMap::DlgObjectPropsMap(const DlgObjectPropsMap& other) : UID::Generator(other) {
    for (GroupDefinition* g : other.mGroupDefs) mGroupDefs.push_back(new GroupDefinition(*g));
}

DlgObjectPropsMap& DlgObjectPropsMap::operator=(const DlgObjectPropsMap& other) {
    if (this == &other) return *this;
    Clear();
    UID::Generator::operator=(other);
    for (GroupDefinition* g : other.mGroupDefs) mGroupDefs.push_back(new GroupDefinition(*g));
    return *this;
}

DlgObjectPropsMap::GroupDefinition* DlgObjectPropsMap::AddGroupDef() {
    auto* g = new GroupDefinition();
    g->miUniqueID = GetNextUniqueID(true);
    mGroupDefs.push_back(g);
    return g;
}

void DlgObjectPropsMap::Clear() {
    for (GroupDefinition* g : mGroupDefs) delete g;
    mGroupDefs.clear();
    Reset();
}

DlgObjectPropsMap::GroupDefinition* DlgObjectPropsMap::GetGroup(int index) const {
    return index >= 0 && index < (int)mGroupDefs.size() ? mGroupDefs[(size_t)index] : nullptr;
}

bool DlgObjectPropsMap::GetMatches(const DlgNode* node, std::set<Handle<PropertySet>>& out) const {
    bool any = false;
    for (const GroupDefinition* g : mGroupDefs)
        if (g->Match(node)) {
            out.insert(g->mhProps);
            any = true;
        }
    return any;
}

bool DlgObjectPropsMap::GetMatches(const DlgChild* child, std::set<Handle<PropertySet>>& out) const {
    bool any = false;
    for (const GroupDefinition* g : mGroupDefs)
        if (g->Match(child)) {
            out.insert(g->mhProps);
            any = true;
        }
    return any;
}

bool DlgObjectPropsMap::Serialize(MetaStream* stream) {
    const bool reading = stream->IsRead();
    if (reading) Clear();
    int count = (int)mGroupDefs.size();
    stream->serialize_int(count);
    // A group is at least its four members.
    if (reading && (count < 0 || !stream->CheckCount(count, 12, "DlgObjectPropsMap"))) {
        ConsoleMessage(0) << "DlgObjectPropsMap::Serialize: \"" << stream->GetName() << "\": bad group count "
                          << count << "\n";
        stream->SetErrorBits(MetaStream::eMetaStreamError_Corrupt);
        return false;
    }
    MetaClassDescription* groupDesc = MetaClassDescription_Typed<GroupDefinition>::GetMetaClassDescription();
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        if (reading) mGroupDefs.push_back(new GroupDefinition());
        ok = PerformMetaSerialize(stream, mGroupDefs[(size_t)i], groupDesc) && ok;
        if (reading && stream->GetErrorBits()) return false;
    }
    if (reading) {
        // Ids stay unique: the generator starts past every id the file holds.
        for (const GroupDefinition* g : mGroupDefs)
            if (g->miUniqueID >= miNextUniqueID && g->miUniqueID < kMaxID) miNextUniqueID = g->miUniqueID + 1;
        for (GroupDefinition* g : mGroupDefs)
            if (g->miUniqueID == UID::Generator::UninitUID()) g->miUniqueID = GetNextUniqueID(true);
    }
    return ok;
}

static MetaOpResult MapSerialize(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                 void* pUserData) {
    auto* stream = static_cast<MetaStream*>(pUserData);
    return stream && static_cast<DlgObjectPropsMap*>(pObj)->Serialize(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}

void DlgObjectPropsMap::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MapSerialize);
}
