// Style guides: lookups, defaults from the preferences, and the stored form,
// which brings the oldest layout up to date; style-guide references with the
// override map and their old index form.
#include "Acting/StyleGuide.h"

#include "Acting/Acting.h"
#include "Acting/ActorAgentMapper.h"
#include "Acting/IdleManager.h"
#include "Acting/Style.h"
#include "Acting/StyleGuideMapper.h"
#include "Containers/MetaInitialize.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"

static constexpr int kFirstUID = 1;

StyleGuide::StyleGuide() {
    CreateKeys();
    PropertySet* prefs = Acting::LoadedPreferences();
    if (!prefs) return;
    float fade = 0.25f, pre = 0.0f, post = 0.0f;
    int priority = 30;
    TRange<float> scale(1.0f, 1.0f), contribution(1.0f, 1.0f);
    prefs->GetKeyValue(Acting::kAnimFadeTimeDefKey, fade, PropertySet::eSearchParents);
    prefs->GetKeyValue(Acting::kAnimPreDelayDefKey, pre, PropertySet::eSearchParents);
    prefs->GetKeyValue(Acting::kAnimPostDelayDefKey, post, PropertySet::eSearchParents);
    prefs->GetKeyValue(Acting::kAnimPriorityDefKey, priority, PropertySet::eSearchParents);
    prefs->GetKeyValue(Acting::kAnimScaleRangeDefKey, scale, PropertySet::eSearchParents);
    prefs->GetKeyValue(Acting::kContributionScaleRangeDefKey, contribution, PropertySet::eSearchParents);
    SetFadeInOut(fade);
    SetPreDelay(pre);
    SetPostDelay(post);
    SetPriority(priority);
    *GetScaleRange() = scale;
    *GetContributionRange() = contribution;
}

StyleGuide::~StyleGuide() {
    mPaletteClassPtrs.clear();
    mPaletteClasses.Clear();
}

ActingPaletteClass* StyleGuide::AddPaletteClass(bool makeDefaultIfOnly) {
    mPaletteClassPtrs.push_back(std::make_unique<ActingPaletteClass>());
    ActingPaletteClass* pc = mPaletteClassPtrs.back().get();
    pc->miUniqueID = GetNextUniqueID(true);
    pc->SetRuntimePropertyParent(GetOverridableValuesHandle());
    if (makeDefaultIfOnly && mPaletteClassPtrs.size() == 1) mDefPaletteClassID = pc->miUniqueID;
    return pc;
}

ActingPaletteClass* StyleGuide::FindPaletteClass(int uid) const {
    for (const auto& pc : mPaletteClassPtrs)
        if (pc->miUniqueID == uid) return pc.get();
    return nullptr;
}

ActingPaletteClass* StyleGuide::FindPaletteClass(const String& name) const {
    for (const auto& pc : mPaletteClassPtrs)
        if (pc->mName.IsEquivalentTo(name)) return pc.get();
    for (const auto& pc : mPaletteClassPtrs)
        for (const String& alt : pc->mAlternateNames)
            if (alt.IsEquivalentTo(name)) return pc.get();
    return nullptr;
}

ActingPaletteClass* StyleGuide::GetDefaultPaletteClass() const { return FindPaletteClass(mDefPaletteClassID); }

void StyleGuide::GetDependentResources(Set<String>& names) const {
    for (const auto& pc : mPaletteClassPtrs) {
        for (const auto& g : pc->mPaletteGroupPtrs) {
            names.insert(g->mIdle.GetName());
            names.insert(g->mTransitionIn.GetName());
            names.insert(g->mTransitionOut.GetName());
        }
        for (const auto& p : pc->mPalettePtrs)
            for (const auto& r : p->GetResources()) names.insert(r->mResource.GetName());
    }
    names.erase(String());
}

void StyleGuide::Shutdown() {}

bool StyleGuide::Serialize(MetaStream* stream) {
    const bool reading = stream->IsRead();
    if (!reading) mFlags.Set(eCurrentLayout);
    MetaClassDescription* desc = MetaClassDescription_Typed<StyleGuide>::GetMetaClassDescription();
    if (Meta::MetaOperation_Serialize(this, desc, nullptr, stream) != eMetaOp_Succeed || stream->GetErrorBits()) {
        mPaletteClasses.Clear();
        return false;
    }
    const bool oldLayout = reading && !mFlags.Test(eCurrentLayout);
    bool updated = false;
    if (oldLayout) {
        // Copies of the stored classes, parented to this guide; the by-value array goes.
        for (const ActingPaletteClass& stored : mPaletteClasses) {
            const int uid = stored.miUniqueID;
            ActingPaletteClass* pc = AddPaletteClass(false);
            CreateOverridableValuesPropertySet();
            stored.DuplicateSelf(*pc, *this, GetOverridableValuesHandle());
            pc->miUniqueID = uid;
        }
        mPaletteClasses.Clear();
        updated = true;
    }
    mFlags.Set(eCurrentLayout);

    if (!reading) {
        int count = (int)mPaletteClassPtrs.size();
        stream->serialize_int(count);
        bool ok = true;
        for (auto& pc : mPaletteClassPtrs) ok = PerformMetaSerialize(stream, pc.get()) && ok;
        if (!ok || stream->GetErrorBits()) return false;
    } else if (!oldLayout) {
        int count = 0;
        stream->serialize_int(count);
        if (!stream->CheckCount(count, 16, "ActingPaletteClass")) return false;
        const int next = GetNextUniqueID(true);
        for (int i = 0; i < count; ++i)
            if (!PerformMetaSerialize(stream, AddPaletteClass(false)) || stream->GetErrorBits()) return false;
        miNextUniqueID = next;
    }

    // Writing and reading share the repairs, so a guide made in memory with
    // missing UIDs or defaults is mended when it is saved.

    for (auto& pc : mPaletteClassPtrs)
        if (pc->miUniqueID < kFirstUID) {
            ConsoleMessage(0) << "Warning: While serializing ActingPaletteClass \"" << pc->mName
                              << "\", unique ID not found.  Updating...\n";
            pc->miUniqueID = GetNextUniqueID(true);
        }
    if (mDefPaletteClassIndex != -1) {
        if (mDefPaletteClassIndex >= 0 && mDefPaletteClassIndex < (int)mPaletteClassPtrs.size()) {
            mDefPaletteClassID = mPaletteClassPtrs[mDefPaletteClassIndex]->miUniqueID;
        } else if (!mPaletteClassPtrs.empty()) {
            mDefPaletteClassID = mPaletteClassPtrs.front()->miUniqueID;
            ConsoleMessage(0) << "Warning, invalid default palette class specified for StyleGuide \""
                              << stream->GetName() << "\".  Setting default to be ActingPaletteClass \""
                              << mPaletteClassPtrs.front()->mName << "\"\n";
        }
        mDefPaletteClassIndex = -1;
        updated = true;
    }
    if (!mPaletteClassPtrs.empty() && !GetDefaultPaletteClass()) {
        mDefPaletteClassID = mPaletteClassPtrs.front()->miUniqueID;
        ConsoleMessage(0) << "Warning, no default palette class specified for StyleGuide \"" << stream->GetName()
                          << "\".  Setting default to be ActingPaletteClass \"" << mPaletteClassPtrs.front()->mName
                          << "\"\n";
        stream->SetWriteback();
    }
    const Handle<PropertySet> mine = GetOverridableValuesHandle();
    for (auto& pc : mPaletteClassPtrs) pc->SetRuntimePropertyParent(mine);
    if (updated) {
        ConsoleMessage(0) << "Updated StyleGuide: \"" << stream->GetName() << "\" to most recent version.\n";
        stream->SetWriteback();
    }
    return true;
}

MetaOpResult StyleGuide::MetaOperation_Serialize(void* pObj, const MetaClassDescription*,
                                                 const MetaMemberDescription*, void* pUserData) {
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    return stream && static_cast<StyleGuide*>(pObj)->Serialize(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaOpResult StyleGuide::MetaOperation_GetDependentResources(void* pObj, const MetaClassDescription*,
                                                             const MetaMemberDescription*, void* pUserData) {
    Set<String>* names = static_cast<Set<String>*>(pUserData);
    if (!names) return eMetaOp_Fail;
    static_cast<StyleGuide*>(pObj)->GetDependentResources(*names);
    return eMetaOp_Succeed;
}

MetaOpResult StyleGuide::MetaOperation_LoadDependentResources(void* pObj, const MetaClassDescription*,
                                                              const MetaMemberDescription*, void*) {
    bool ok = true;
    for (auto& pc : static_cast<StyleGuide*>(pObj)->mPaletteClassPtrs)
        ok = PerformMeta_LoadDependantResources(pc.get()) && ok;
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

static MetaOpResult Succeed(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

void StyleGuide::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "style";
    META_BASECLASS(pDesc, StyleGuide, UID::Generator);
    META_BASECLASS(pDesc, StyleGuide, ActingOverridablePropOwner);
    META_MEMBER(pDesc, StyleGuide, mDefPaletteClassID);
    META_MEMBER(pDesc, StyleGuide, mbGeneratesLookAts);
    META_MEMBER_FLAGS(pDesc, StyleGuide, mPaletteClassPtrs, MetaMemberFlag_NotSerialized);
    META_MEMBER(pDesc, StyleGuide, mFlags);
    META_MEMBER_FLAGS(pDesc, StyleGuide, mPaletteClasses, MetaMemberFlag_0x20);
    META_MEMBER_FLAGS(pDesc, StyleGuide, mDefPaletteClassIndex, MetaMemberFlag_0x20);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpLoadDependentResources, &MetaOperation_LoadDependentResources);
    pDesc->InstallSpecializedMetaOperation(eMetaOpGetDependentResources, &MetaOperation_GetDependentResources);
}

// ---- StyleGuideRef

Handle<StyleGuide> StyleGuideRef::GetStyleGuide() {
    CheckIfOverridden();
    return mhStyleGuide;
}

ActingPaletteClass* StyleGuideRef::GetPaletteClass() const {
    StyleGuide* guide = mhStyleGuide.GetObject();
    return guide ? guide->FindPaletteClass(mPaletteClassUID) : nullptr;
}

void StyleGuideRef::SetPaletteClassUID(int uid) {
    mPaletteClassUID = uid;
    if (uid == -1) return;
    StyleGuide* guide = mhStyleGuide.GetObject();
    if (!guide || guide->FindPaletteClass(uid)) return;
    ConsoleMessage(0) << "SetPaletteClassUID: Warning, palette class with id \"" << uid
                      << "\" does not exist in style guide \"" << mhStyleGuide.GetObjectName()
                      << "\".  Setting to uninitialized...\n";
    mPaletteClassUID = -1;
}

void StyleGuideRef::CheckIfOverridden() {
    if (mOverridden || !mhStyleGuide.GetObject()) return;
    Handle<StyleGuide> replacement = StyleGuideMapper::GetOverriddenStyle(mhStyleGuide);
    StyleGuide* other = replacement.GetObject();
    if (!other) return;
    ActingPaletteClass* pc = GetPaletteClass();
    if (!pc) return;
    ActingPaletteClass* found = nullptr;
    if (pc == mhStyleGuide->GetDefaultPaletteClass()) {
        found = other->GetDefaultPaletteClass();
    } else {
        for (const auto& c : other->mPaletteClassPtrs)
            if (c->mName.IsEquivalentTo(pc->mName)) {
                found = c.get();
                break;
            }
    }
    if (!found) return;
    mhStyleGuide = replacement;
    SetPaletteClassUID(found->miUniqueID);
    mOverridden = true;
}

bool StyleGuideRef::Serialize(MetaStream* stream) {
    MetaClassDescription* desc = MetaClassDescription_Typed<StyleGuideRef>::GetMetaClassDescription();
    if (Meta::MetaOperation_Serialize(this, desc, nullptr, stream) != eMetaOp_Succeed) return false;
    if (mPaletteClassIndex == -1) return true;
    // The guide is loaded here when it can be, so the old index is converted rather than lost.
    if (StyleGuide* guide = mhStyleGuide.GetObject()) {
        if (mPaletteClassIndex >= 0 && mPaletteClassIndex < (int)guide->mPaletteClassPtrs.size()) {
            mPaletteClassUID = guide->mPaletteClassPtrs[mPaletteClassIndex]->miUniqueID;
        } else if (ActingPaletteClass* def = guide->GetDefaultPaletteClass()) {
            mPaletteClassUID = def->miUniqueID;
            ConsoleMessage(0) << "Warning, bad ActingPaletteClass index in StyleGuideRef object.  Using default "
                                 "ActingPaletteClass\n";
        }
    }
    ConsoleMessage(0) << "Updated StyleGuideRef to most recent version.\n";
    mPaletteClassIndex = -1;
    stream->SetWriteback();
    return true;
}

MetaOpResult StyleGuideRef::MetaOperation_Serialize(void* pObj, const MetaClassDescription*,
                                                    const MetaMemberDescription*, void* pUserData) {
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    return stream && static_cast<StyleGuideRef*>(pObj)->Serialize(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}

void StyleGuideRef::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, StyleGuideRef, mhStyleGuide);
    META_MEMBER(pDesc, StyleGuideRef, mPaletteClassUID);
    META_MEMBER(pDesc, StyleGuideRef, mPaletteClassGroupUID);
    META_MEMBER_FLAGS(pDesc, StyleGuideRef, mOverridden, MetaMemberFlag_0x20);
    META_MEMBER_FLAGS(pDesc, StyleGuideRef, mPaletteClassIndex, MetaMemberFlag_0x20);
    META_MEMBER_FLAGS(pDesc, StyleGuideRef, mPalettesUsed, MetaMemberFlag_0x20);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPanel, &Succeed);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
}

// ---- Types

static void RegisterActingTypes() {
    MetaClassDescription_Typed<ResourceGroups>::GetMetaClassDescription();
    MetaClassDescription_Typed<ActingOverridablePropOwner>::GetMetaClassDescription();
    MetaClassDescription_Typed<ActingResource>::GetMetaClassDescription();
    MetaClassDescription_Typed<ActingPalette::EnumActiveDuring>::GetMetaClassDescription();
    MetaClassDescription_Typed<ActingPalette::EnumEndRelativeTo>::GetMetaClassDescription();
    MetaClassDescription_Typed<ActingPalette>::GetMetaClassDescription();
    MetaClassDescription_Typed<ActingPaletteGroup>::GetMetaClassDescription();
    MetaClassDescription_Typed<ActingPaletteClass>::GetMetaClassDescription();
    MetaClassDescription_Typed<StyleGuide>::GetMetaClassDescription();
    MetaClassDescription_Typed<Handle<StyleGuide>>::GetMetaClassDescription();
    MetaClassDescription_Typed<StyleGuideRef>::GetMetaClassDescription();
    MetaClassDescription_Typed<StyleGuideMapper>::GetMetaClassDescription();
    MetaClassDescription_Typed<Handle<StyleGuideMapper>>::GetMetaClassDescription();
    MetaClassDescription_Typed<ActorAgentMapper>::GetMetaClassDescription();
    MetaClassDescription_Typed<Handle<ActorAgentMapper>>::GetMetaClassDescription();
    MetaClassDescription_Typed<IdleTransitionSettings>::GetMetaClassDescription();
    MetaClassDescription_Typed<IdleSlotDefaults>::GetMetaClassDescription();
    MetaClassDescription_Typed<Style>::GetMetaClassDescription();
}

void Acting_RegisterTypes() {
    RegisterActingTypes();
    static bool sRegistered = false;
    if (sRegistered) return;
    sRegistered = true;
    Meta::AddTypeRegistration(&RegisterActingTypes);
}
