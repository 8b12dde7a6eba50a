// Overridable acting values: the set, its link to the level above, copies, and
// the stored form ([marker][flags][set] now, the bare set in old files).
#include "Acting/ActingOverridablePropOwner.h"

#include "Acting/Acting.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"

ActingOverridablePropOwner::ActingOverridablePropOwner(const Handle<PropertySet>& runtimeParent)
    : mhRuntimePropertyParent(runtimeParent) {}

ActingOverridablePropOwner::ActingOverridablePropOwner(const ActingOverridablePropOwner& other)
    : mhRuntimePropertyParent(other.mhRuntimePropertyParent) {
    if (!other.mpOverridableValues) return;
    CreateOverridableValuesPropertySet();
    mpOverridableValues->ImportKeysValuesAndParents(*other.mpOverridableValues, false, false, Handle<PropertySet>());
}

ActingOverridablePropOwner& ActingOverridablePropOwner::operator=(const ActingOverridablePropOwner& other) {
    if (this != &other) other.DuplicateSelf(*this, Handle<PropertySet>());
    return *this;
}

ActingOverridablePropOwner::~ActingOverridablePropOwner() { DeleteSet(); }

void ActingOverridablePropOwner::DeleteSet() {
    delete mpOverridableValues;
    mpOverridableValues = nullptr;
}

void ActingOverridablePropOwner::CreateOverridableValuesPropertySet() {
    if (mpOverridableValues) return;
    mpOverridableValues = new PropertySet();
    if (!mhRuntimePropertyParent.IsEmpty() && !mpOverridableValues->IsMyParent(mhRuntimePropertyParent, true))
        mpOverridableValues->AddParent(mhRuntimePropertyParent, false);
}

Handle<PropertySet> ActingOverridablePropOwner::GetOverridableValuesHandle() {
    CreateOverridableValuesPropertySet();
    return mpOverridableValues->GetHandle();
}

void ActingOverridablePropOwner::CreateKeys() {
    CreateOverridableValuesPropertySet();
    PropertySet* s = mpOverridableValues;
    s->SetKeyValue(Acting::kPriorityKey, 0);
    s->SetKeyValue(Acting::kFadeTimeKey, 0.0f);
    s->SetKeyValue(Acting::kPreDelayKey, 0.0f);
    s->SetKeyValue(Acting::kPostDelayKey, 0.0f);
    s->SetKeyValue(Acting::kScaleRangeKey, TRange<float>());
    s->SetKeyValue(Acting::kContributionRangeKey, TRange<float>());
    s->SetKeyValue(Acting::kResourceGroupsKey, ResourceGroups());
}

void ActingOverridablePropOwner::SetPriority(int priority) {
    CreateOverridableValuesPropertySet();
    mpOverridableValues->SetKeyValue(Acting::kPriorityKey, priority);
}

void ActingOverridablePropOwner::SetFadeInOut(float seconds) {
    CreateOverridableValuesPropertySet();
    mpOverridableValues->SetKeyValue(Acting::kFadeTimeKey, seconds);
}

void ActingOverridablePropOwner::SetPreDelay(float seconds) {
    CreateOverridableValuesPropertySet();
    mpOverridableValues->SetKeyValue(Acting::kPreDelayKey, seconds);
}

void ActingOverridablePropOwner::SetPostDelay(float seconds) {
    CreateOverridableValuesPropertySet();
    mpOverridableValues->SetKeyValue(Acting::kPostDelayKey, seconds);
}

TRange<float>* ActingOverridablePropOwner::GetRange(const Symbol& key) {
    CreateOverridableValuesPropertySet();
    if (!mpOverridableValues->GetKeyValuePtr<TRange<float>>(key, PropertySet::eSearchParents))
        mpOverridableValues->SetKeyValue(key, TRange<float>());
    return mpOverridableValues->GetKeyValuePtr<TRange<float>>(key, PropertySet::eSearchParents);
}

TRange<float>* ActingOverridablePropOwner::GetScaleRange() { return GetRange(Acting::kScaleRangeKey); }
TRange<float>* ActingOverridablePropOwner::GetContributionRange() { return GetRange(Acting::kContributionRangeKey); }

void ActingOverridablePropOwner::SetRuntimePropertyParent(const Handle<PropertySet>& parent) {
    if (mpOverridableValues) mpOverridableValues->ClearParents();
    mhRuntimePropertyParent = parent;
    if (mpOverridableValues && !parent.IsEmpty() && !mpOverridableValues->IsMyParent(parent, true))
        mpOverridableValues->AddParent(parent, false);
}

void ActingOverridablePropOwner::DuplicateSelf(ActingOverridablePropOwner& dest,
                                               const Handle<PropertySet>& newParent) const {
    std::vector<Handle<PropertySet>> keep;
    if (newParent.Loaded()) keep.push_back(newParent);
    else if (dest.mpOverridableValues)
        for (const auto& p : dest.mpOverridableValues->GetParentList()) keep.push_back(p);
    else if (!dest.mhRuntimePropertyParent.IsEmpty()) keep.push_back(dest.mhRuntimePropertyParent);
    if (mpOverridableValues) {
        dest.CreateOverridableValuesPropertySet();
        dest.mpOverridableValues->ClearKeys(false);
        dest.mpOverridableValues->ImportKeysValuesAndParents(*mpOverridableValues, false, false,
                                                             Handle<PropertySet>());
        dest.mpOverridableValues->ClearParents();
    } else {
        dest.DeleteSet();
    }
    dest.mhRuntimePropertyParent.Clear();
    if (keep.size() == 1) dest.SetRuntimePropertyParent(keep[0]);
}

bool ActingOverridablePropOwner::SerializeOverridable(MetaStream* stream) {
    const int start = stream->Tell();
    mSerializationFlags = Flags();
    if (!mpOverridableValues || mpOverridableValues->GetNumKeys() == 0) mSerializationFlags.Set(eNoOverriddenValues);
    uint32_t marker = kSerializationMarker;
    stream->serialize_uint32(marker);
    if (stream->GetErrorBits()) return false;
    bool ok = true;
    const bool current = marker == kSerializationMarker;
    if (current) {
        MetaClassDescription* desc = MetaClassDescription_Typed<ActingOverridablePropOwner>::GetMetaClassDescription();
        ok = Meta::MetaOperation_Serialize(this, desc, nullptr, stream) == eMetaOp_Succeed && ok;
    } else {
        // An old file starts with the set itself.
        stream->Seek(start);
    }
    if (current && mSerializationFlags.Test(eNoOverriddenValues)) return ok;
    if (stream->IsRead()) CreateOverridableValuesPropertySet();
    else mpOverridableValues->ClearParents();
    const bool setOk = PerformMetaSerialize(stream, mpOverridableValues);
    // The writer took the link away for the stored form; a reader keeps the
    // runtime parent and whatever parents the stored set names.
    if (stream->IsWrite()) SetRuntimePropertyParent(mhRuntimePropertyParent);
    return ok && setOk;
}

MetaOpResult ActingOverridablePropOwner::MetaOperation_Serialize(void* pObj, const MetaClassDescription*,
                                                                 const MetaMemberDescription*, void* pUserData) {
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    return stream && static_cast<ActingOverridablePropOwner*>(pObj)->SerializeOverridable(stream) ? eMetaOp_Succeed
                                                                                                 : eMetaOp_Fail;
}

void ActingOverridablePropOwner::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    // Only ever a base: the description makes no object of its own.
    pDesc->mGlue.New = nullptr;
    pDesc->mGlue.Construct = nullptr;
    pDesc->mGlue.CopyConstruct = nullptr;
    META_MEMBER(pDesc, ActingOverridablePropOwner, mSerializationFlags);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
}

static MetaOpResult ResourceGroupsAddToPanel(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

void ResourceGroups::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, ResourceGroups, mGroups);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPanel, &ResourceGroupsAddToPanel);
}
