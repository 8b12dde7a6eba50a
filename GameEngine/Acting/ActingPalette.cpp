// Acting resources, palettes and palette groups: defaults, deep copies, the
// palette's stored form (members, then its resources) and the enumerations.
#include "Acting/ActingPalette.h"

#include "Acting/Acting.h"
#include "Acting/ActingPaletteClass.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"

// ---- ActingResource

void ActingResource::DuplicateSelf(ActingResource& dest, const Handle<PropertySet>& newParent) const {
    ActingOverridablePropOwner::DuplicateSelf(dest, newParent);
    dest.mResource = mResource;
}

void ActingResource::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, ActingResource, ActingOverridablePropOwner);
    META_MEMBER(pDesc, ActingResource, mResource);
}

// ---- ActingPalette

void ActingPalette::Init() {
    mName = "please enter palette name";
    mTimeBetweenActions = TRange<float>(2.0f, 10.0f);
    mFirstActionDelayRange = TRange<float>();
    if (PropertySet* prefs = Acting::LoadedPreferences()) {
        prefs->GetKeyValue(Acting::kTalkingDefaultMinInitialDelayKey, mFirstActionDelayRange.min,
                           PropertySet::eSearchParents);
        prefs->GetKeyValue(Acting::kTalkingDefaultMaxInitialDelayKey, mFirstActionDelayRange.max,
                           PropertySet::eSearchParents);
    }
    mSpilloutBufPreRange = TRange<float>();
    mSpilloutBufPostRange = TRange<float>();
    mFirstActionEndRel.mVal = EnumEndRelativeTo::eBeginning;
    mActiveDuring.mVal = EnumActiveDuring::eTalking;
    mFlags = Flags();
}

ActingPalette::ActingPalette(const ActingPalette& other)
    : ActingOverridablePropOwner(other), UID::Owner(other), mName(other.mName),
      mTimeBetweenActions(other.mTimeBetweenActions), mFirstActionDelayRange(other.mFirstActionDelayRange),
      mSpilloutBufPreRange(other.mSpilloutBufPreRange), mSpilloutBufPostRange(other.mSpilloutBufPostRange),
      mFirstActionEndRel(other.mFirstActionEndRel), mActiveDuring(other.mActiveDuring),
      mGroupMembershipUID(other.mGroupMembershipUID), mFlags(other.mFlags) {
    CopyResources(other);
}

ActingPalette& ActingPalette::operator=(const ActingPalette& other) {
    if (this == &other) return *this;
    ActingOverridablePropOwner::operator=(other);
    UID::Owner::operator=(other);
    mName = other.mName;
    mTimeBetweenActions = other.mTimeBetweenActions;
    mFirstActionDelayRange = other.mFirstActionDelayRange;
    mSpilloutBufPreRange = other.mSpilloutBufPreRange;
    mSpilloutBufPostRange = other.mSpilloutBufPostRange;
    mFirstActionEndRel = other.mFirstActionEndRel;
    mActiveDuring = other.mActiveDuring;
    mGroupMembershipUID = other.mGroupMembershipUID;
    mFlags = other.mFlags;
    CopyResources(other);
    return *this;
}

// Resource copies parented to this palette's values.
void ActingPalette::CopyResources(const ActingPalette& other) {
    mResourcePtrs.clear();
    for (const auto& r : other.mResourcePtrs) {
        ActingResource* copy = AddResource(String());
        r->DuplicateSelf(*copy, GetOverridableValuesHandle());
    }
}

ActingPalette::~ActingPalette() { mResourcePtrs.clear(); }

ActingResource* ActingPalette::AddResource(const String& fileName) {
    mResourcePtrs.push_back(std::make_unique<ActingResource>(GetOverridableValuesHandle()));
    ActingResource* r = mResourcePtrs.back().get();
    if (!fileName.empty()) r->mResource.SetFileName(fileName);
    return r;
}

void ActingPalette::RemoveResource(const String& name) {
    std::erase_if(mResourcePtrs, [&](const std::unique_ptr<ActingResource>& r) {
        return r->mResource.GetName().IsEquivalentTo(name);
    });
}

void ActingPalette::DuplicateSelf(ActingPalette& dest, UID::Generator& generator,
                                  const Handle<PropertySet>& newParent) const {
    ActingOverridablePropOwner::DuplicateSelf(dest, newParent);
    dest.miUniqueID = generator.GetNextUniqueID(true);
    dest.mName = mName;
    dest.mTimeBetweenActions = mTimeBetweenActions;
    dest.mFirstActionDelayRange = mFirstActionDelayRange;
    dest.mSpilloutBufPreRange = mSpilloutBufPreRange;
    dest.mSpilloutBufPostRange = mSpilloutBufPostRange;
    dest.mActiveDuring = mActiveDuring;
    dest.mFirstActionEndRel = mFirstActionEndRel;
    dest.mGroupMembershipUID = mGroupMembershipUID;
    dest.mResourcePtrs.clear();
    for (const auto& r : mResourcePtrs) {
        ActingResource* copy = dest.AddResource(r->mResource.GetName());
        r->DuplicateSelf(*copy, dest.GetOverridableValuesHandle());
    }
}

bool ActingPalette::Serialize(MetaStream* stream) {
    if (stream->IsWrite()) mFlags.Set(eCurrentFormat);
    MetaClassDescription* desc = MetaClassDescription_Typed<ActingPalette>::GetMetaClassDescription();
    bool ok = Meta::MetaOperation_Serialize(this, desc, nullptr, stream) == eMetaOp_Succeed;
    mFlags.Set(eCurrentFormat);
    int count = (int)mResourcePtrs.size();
    stream->serialize_int(count);
    if (stream->IsRead()) {
        // A resource takes at least its marker word. A damaged stream stops
        // the reading; the resources read so far are still parented below.
        ok = ok && stream->CheckCount(count, 4, "ActingResource");
        for (int i = 0; i < count && ok; ++i) ok = PerformMetaSerialize(stream, AddResource(String()));
    } else {
        for (auto& r : mResourcePtrs) ok = PerformMetaSerialize(stream, r.get()) && ok;
    }
    const Handle<PropertySet> mine = GetOverridableValuesHandle();
    for (auto& r : mResourcePtrs) r->SetRuntimePropertyParent(mine);
    return ok && !stream->GetErrorBits();
}

MetaOpResult ActingPalette::MetaOperation_Serialize(void* pObj, const MetaClassDescription*,
                                                    const MetaMemberDescription*, void* pUserData) {
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    return stream && static_cast<ActingPalette*>(pObj)->Serialize(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaOpResult ActingPalette::MetaOperation_LoadDependentResources(void* pObj, const MetaClassDescription*,
                                                                 const MetaMemberDescription*, void*) {
    bool ok = true;
    for (auto& r : static_cast<ActingPalette*>(pObj)->mResourcePtrs)
        ok = PerformMeta_LoadDependantResources(&r->mResource) && ok;
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

void ActingPalette::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, ActingPalette, ActingOverridablePropOwner);
    META_BASECLASS(pDesc, ActingPalette, UID::Owner);
    META_MEMBER(pDesc, ActingPalette, mName);
    META_MEMBER(pDesc, ActingPalette, mActiveDuring);
    META_MEMBER(pDesc, ActingPalette, mTimeBetweenActions);
    META_MEMBER(pDesc, ActingPalette, mFirstActionDelayRange);
    META_MEMBER(pDesc, ActingPalette, mSpilloutBufPreRange);
    META_MEMBER(pDesc, ActingPalette, mSpilloutBufPostRange);
    META_MEMBER_FLAGS(pDesc, ActingPalette, mResourcePtrs, MetaMemberFlag_NotSerialized);
    META_MEMBER(pDesc, ActingPalette, mGroupMembershipUID);
    META_MEMBER(pDesc, ActingPalette, mFlags);
    META_MEMBER(pDesc, ActingPalette, mFirstActionEndRel);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpLoadDependentResources, &MetaOperation_LoadDependentResources);
}

// ---- Enumerations

namespace {

struct EnumName { const char* mpName; int mValue; };
const EnumName kActiveDuring[] = {{"always", 1}, {"talking", 2}, {"listening", 3}};
const EnumName kEndRelativeTo[] = {{"beginning", 1}, {"end", 2}};

template <class E, const EnumName* Names, size_t N>
struct EnumOps {
    static const char* TypeName();
    static MetaOpResult ConvertFrom(void* pObj, const MetaClassDescription* pDesc, const MetaMemberDescription* pContext,
                                    void* pUserData) {
        const auto* from = static_cast<const Meta::ConvertFromInfo*>(pUserData);
        if (from->mpFromObjDescription == MetaClassDescription_Typed<int>::GetMetaClassDescription()) {
            static_cast<E*>(pObj)->mVal = *static_cast<const int*>(from->mpFromObject);
            return eMetaOp_Succeed;
        }
        return Meta::MetaOperation_ConvertFrom(pObj, pDesc, pContext, pUserData);
    }
    static MetaOpResult FromString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                   void* pUserData) {
        const String& text = *static_cast<const String*>(pUserData);
        for (size_t i = 0; i < N; ++i)
            if (text == Names[i].mpName) {
                static_cast<E*>(pObj)->mVal = Names[i].mValue;
                return eMetaOp_Succeed;
            }
        ConsoleMessage(0) << "MetaOperation_FromString: " << TypeName() << " - Enum value \"" << text
                          << "\" not found!\n";
        return eMetaOp_Fail;
    }
    static MetaOpResult ToString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                 void* pUserData) {
        const int value = static_cast<const E*>(pObj)->mVal;
        for (size_t i = 0; i < N; ++i)
            if (value == Names[i].mValue) {
                *static_cast<String*>(pUserData) = Names[i].mpName;
                return eMetaOp_Succeed;
            }
        ConsoleMessage(0) << "MetaOperation_Totring: " << TypeName() << " - Value \"" << value << "\" not found!\n";
        return eMetaOp_Fail;
    }
    static void Describe(MetaClassDescription* pDesc) {
        pDesc->mFlags |= MetaFlag_EnumType | MetaFlag_ValueTypeData;
        pDesc->InstallSpecializedMetaOperation(eMetaOpConvertFrom, &ConvertFrom);
        pDesc->InstallSpecializedMetaOperation(eMetaOpFromString, &FromString);
        pDesc->InstallSpecializedMetaOperation(eMetaOpToString, &ToString);
        MetaMemberDescription* val = META_MEMBER_FLAGS(pDesc, E, mVal, MetaMemberFlag_EnumIntType);
        for (size_t i = 0; i < N; ++i) val->AddEnumValue(Names[i].mpName, Names[i].mValue);
        MetaAddBaseClass<E, EnumBase>(pDesc, MetaMemberFlag_NotSerialized);   // named only; it has no stream form
    }
};

using ActiveDuringOps = EnumOps<ActingPalette::EnumActiveDuring, kActiveDuring, 3>;
using EndRelativeToOps = EnumOps<ActingPalette::EnumEndRelativeTo, kEndRelativeTo, 2>;
template <> const char* ActiveDuringOps::TypeName() { return "EnumActiveDuring"; }
template <> const char* EndRelativeToOps::TypeName() { return "EnumEndRelativeTo"; }

}  // namespace

void ActingPalette::EnumActiveDuring::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    ActiveDuringOps::Describe(pDesc);
}

void ActingPalette::EnumEndRelativeTo::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    EndRelativeToOps::Describe(pDesc);
}

// ---- ActingPaletteGroup

float ActingPaletteGroup::GetIdleTransitionTime(bool& usedDefault) const {
    usedDefault = mIdleTransitionTimeOverride < 0.0f;
    return usedDefault ? Acting::DefaultIdleTransitionTime() : mIdleTransitionTimeOverride;
}

void ActingPaletteGroup::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, ActingPaletteGroup, UID::Owner);
    META_MEMBER(pDesc, ActingPaletteGroup, mName);
    META_MEMBER(pDesc, ActingPaletteGroup, mIdle);
    META_MEMBER(pDesc, ActingPaletteGroup, mTalkingIdle);
    META_MEMBER(pDesc, ActingPaletteGroup, mWeight);
    META_MEMBER(pDesc, ActingPaletteGroup, mTransitionIn);
    META_MEMBER(pDesc, ActingPaletteGroup, mTransitionOut);
    META_MEMBER(pDesc, ActingPaletteGroup, mIdleTransitionTimeOverride);
}
