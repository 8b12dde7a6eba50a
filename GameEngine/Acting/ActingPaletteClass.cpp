// Palette classes as stored records: editing, deep copies, and the stored form
// (members, palettes, groups) with the repairs that bring old data up to date.
#include "Acting/ActingPaletteClass.h"

#include <set>

#include "Acting/Acting.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"

// Valid UIDs start here.
static constexpr int kFirstUID = 1;

const Symbol ActingPaletteClass::kStyleIdlesOnKey("Style Idles On");
const Symbol ActingPaletteClass::kStyleIdleKey("Style Idle");
const Symbol ActingPaletteClass::kStyleGuideKey("Style Guide");
const Symbol ActingPaletteClass::kStyleBaseIdleKey("Style Base Idle");

ActingPaletteClass::ActingPaletteClass() { ActingPaletteClassHelper::CreateDefaultPaletteGroup(this); }

ActingPaletteClass::ActingPaletteClass(const ActingPaletteClass& other)
    : UID::Generator(other), UID::Owner(other), ActingOverridablePropOwner(other) {
    CopyContents(other);
}

ActingPaletteClass& ActingPaletteClass::operator=(const ActingPaletteClass& other) {
    if (this == &other) return *this;
    UID::Generator::operator=(other);
    UID::Owner::operator=(other);
    ActingOverridablePropOwner::operator=(other);
    CopyContents(other);
    return *this;
}

// Own copies of the palettes and groups, UIDs kept, palettes parented to this class.
void ActingPaletteClass::CopyContents(const ActingPaletteClass& other) {
    mName = other.mName;
    mAlternateNames = other.mAlternateNames;
    mDefaultPaletteGroupID = other.mDefaultPaletteGroupID;
    mFlags = other.mFlags;
    mPaletteGroupPtrs.clear();
    for (const auto& g : other.mPaletteGroupPtrs) mPaletteGroupPtrs.push_back(std::make_unique<ActingPaletteGroup>(*g));
    mPalettePtrs.clear();
    const Handle<PropertySet> mine = GetOverridableValuesHandle();
    for (const auto& p : other.mPalettePtrs) {
        mPalettePtrs.push_back(std::make_unique<ActingPalette>(*p));
        mPalettePtrs.back()->SetRuntimePropertyParent(mine);
    }
}

ActingPaletteClass::~ActingPaletteClass() {
    for (auto& [agent, statuses] : msPaletteClassStatusMap)
        std::erase_if(statuses, [this](const std::unique_ptr<PaletteClassStatus>& s) {
            return s->mpPaletteClass == this;
        });
    mPalettePtrs.clear();
    mPaletteGroupPtrs.clear();
}

ActingPalette* ActingPaletteClass::AddPalette() {
    mPalettePtrs.push_back(std::make_unique<ActingPalette>(mDefaultPaletteGroupID));
    ActingPalette* p = mPalettePtrs.back().get();
    p->miUniqueID = GetNextUniqueID(true);
    p->SetRuntimePropertyParent(GetOverridableValuesHandle());
    return p;
}

void ActingPaletteClass::RemovePalette(int uid) {
    for (auto it = mPalettePtrs.begin(); it != mPalettePtrs.end(); ++it)
        if ((*it)->miUniqueID == uid) {
            mPalettePtrs.erase(it);
            return;
        }
}

ActingPaletteGroup* ActingPaletteClass::AddActingPaletteGroup(const String& name) {
    if (!name.empty()) return ActingPaletteClassHelper::CreatePaletteGroup(this, name);
    for (int n = 1;; ++n) {
        const String candidate = String::Format("New Group %d", n);
        if (!FindActingPaletteGroup(candidate)) return ActingPaletteClassHelper::CreatePaletteGroup(this, candidate);
    }
}

ActingPaletteGroup* ActingPaletteClass::FindActingPaletteGroup(const String& name) const {
    for (const auto& g : mPaletteGroupPtrs)
        if (g->mName.IsEquivalentTo(name)) return g.get();
    return nullptr;
}

ActingPaletteGroup* ActingPaletteClass::FindActingPaletteGroup(int uid) const {
    for (const auto& g : mPaletteGroupPtrs)
        if (g->miUniqueID == uid) return g.get();
    return nullptr;
}

ActingPaletteGroup* ActingPaletteClass::GetDefaultActingPaletteGroup() const {
    if (ActingPaletteGroup* g = FindActingPaletteGroup(mDefaultPaletteGroupID)) return g;
    return mPaletteGroupPtrs.empty() ? nullptr : mPaletteGroupPtrs.front().get();
}

void ActingPaletteClass::DuplicateSelf(ActingPaletteClass& dest, UID::Generator& guideGenerator,
                                       const Handle<PropertySet>& newParent) const {
    ActingOverridablePropOwner::DuplicateSelf(dest, newParent);
    dest.mPaletteGroupPtrs.clear();
    for (const auto& g : mPaletteGroupPtrs) *ActingPaletteClassHelper::CreatePaletteGroup(&dest, g->mName) = *g;
    dest.miNextUniqueID = miNextUniqueID;
    dest.mDefaultPaletteGroupID = mDefaultPaletteGroupID;
    dest.mAlternateNames = mAlternateNames;
    dest.mName = mName;
    dest.mPalettePtrs.clear();
    for (const auto& p : mPalettePtrs) {
        ActingPalette* copy = dest.AddPalette();
        p->DuplicateSelf(*copy, dest, dest.GetOverridableValuesHandle());
        copy->miUniqueID = p->miUniqueID;
    }
    dest.miUniqueID = guideGenerator.GetNextUniqueID(true);
}

float ActingPaletteClass::GetIdleTransitionTime(const ActingPaletteGroup* from, const ActingPaletteGroup* to) {
    bool usedDefault = false;
    if (!from && !to) return Acting::DefaultIdleTransitionTime();
    if (!to) return from->GetIdleTransitionTime(usedDefault);
    if (!from) return to->GetIdleTransitionTime(usedDefault);
    const float toTime = to->GetIdleTransitionTime(usedDefault);
    return usedDefault ? from->GetIdleTransitionTime(usedDefault) : toTime;
}

// ---- Storage

bool ActingPaletteClass::Serialize(MetaStream* stream) {
    const bool reading = stream->IsRead();
    if (!reading) mFlags.Set(eCurrentFormat);
    else {
        mPaletteGroupPtrs.clear();
        mDefaultPaletteGroupID = -1;
    }
    MetaClassDescription* desc = MetaClassDescription_Typed<ActingPaletteClass>::GetMetaClassDescription();
    bool ok = Meta::MetaOperation_Serialize(this, desc, nullptr, stream) == eMetaOp_Succeed;
    mFlags.Set(eCurrentFormat);

    // A damaged stream stops the reading, not the repairs: the class stays
    // whole (a default group, valid UIDs) whatever was read of it.
    int count = (int)mPalettePtrs.size();
    stream->serialize_int(count);
    if (reading) {
        ok = ok && stream->CheckCount(count, 8, "ActingPalette");
        const int next = GetNextUniqueID(true);
        for (int i = 0; i < count && ok; ++i) ok = PerformMetaSerialize(stream, AddPalette());
        miNextUniqueID = next;
    } else {
        for (auto& p : mPalettePtrs) ok = PerformMetaSerialize(stream, p.get()) && ok;
    }
    count = (int)mPaletteGroupPtrs.size();
    stream->serialize_int(count);
    if (reading) {
        ok = ok && stream->CheckCount(count, 8, "ActingPaletteGroup");
        const int next = GetNextUniqueID(true);
        // The stored group names its own; a placeholder spares the search for a free one.
        for (int i = 0; i < count && ok; ++i) ok = PerformMetaSerialize(stream, AddActingPaletteGroup("New Group"));
        miNextUniqueID = next;
    } else {
        for (auto& g : mPaletteGroupPtrs) ok = PerformMetaSerialize(stream, g.get()) && ok;
    }
    ok = ok && !stream->GetErrorBits();

    bool updated = false;
    if (mPaletteGroupPtrs.empty()) {
        ActingPaletteClassHelper::CreateDefaultPaletteGroup(this);
        updated = true;
    }
    for (auto& p : mPalettePtrs)
        if (p->miUniqueID < kFirstUID) {
            ConsoleMessage(0) << "Warning: While serializing ActingPalette \"" << p->mName
                              << "\", unique ID not found.  Updating...\n";
            p->miUniqueID = GetNextUniqueID(true);
            updated = true;
        }
    for (auto& g : mPaletteGroupPtrs)
        if (g->miUniqueID < kFirstUID) {
            ConsoleMessage(0) << "Warning: While serializing ActingPaletteGroup \"" << g->mName
                              << "\", unique ID not found.  Updating...\n";
            g->miUniqueID = GetNextUniqueID(true);
            updated = true;
        }
    std::set<int> groupUIDs;
    for (auto& g : mPaletteGroupPtrs) groupUIDs.insert(g->miUniqueID);
    if (!groupUIDs.count(mDefaultPaletteGroupID)) {
        mDefaultPaletteGroupID = mPaletteGroupPtrs.front()->miUniqueID;
        ConsoleMessage(0) << "MetaOperation_Serialize: Warning, no default palette group specified in ActingPaletteClass \""
                          << mName << "\", setting \"" << mPaletteGroupPtrs.front()->mName << "\" as default.\n";
        updated = true;
    }
    for (auto& p : mPalettePtrs)
        if (!groupUIDs.count(p->mGroupMembershipUID)) {
            p->mGroupMembershipUID = mDefaultPaletteGroupID;
            updated = true;
        }
    const Handle<PropertySet> mine = GetOverridableValuesHandle();
    for (auto& p : mPalettePtrs) p->SetRuntimePropertyParent(mine);
    if (updated) {
        ConsoleMessage(0) << "Updated Acting Palette Class: \"" << mName << "\" to most recent version.\n";
        // What a damaged read left is mended in memory, never written back.
        if (ok) stream->SetWriteback();
    }
    return ok;
}

MetaOpResult ActingPaletteClass::MetaOperation_Serialize(void* pObj, const MetaClassDescription*,
                                                         const MetaMemberDescription*, void* pUserData) {
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    return stream && static_cast<ActingPaletteClass*>(pObj)->Serialize(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaOpResult ActingPaletteClass::MetaOperation_LoadDependentResources(void* pObj, const MetaClassDescription*,
                                                                      const MetaMemberDescription*, void*) {
    auto* self = static_cast<ActingPaletteClass*>(pObj);
    MetaClassDescription* aoc = MetaClassDescription_Typed<AnimOrChore>::GetMetaClassDescription();
    for (auto& g : self->mPaletteGroupPtrs)
        for (AnimOrChore* r : {&g->mIdle, &g->mTransitionIn, &g->mTransitionOut})
            PerformMetaOperation(r, aoc, nullptr, eMetaOpLoadDependentResources, nullptr, nullptr);
    bool ok = true;
    for (auto& p : self->mPalettePtrs) ok = PerformMeta_LoadDependantResources(p.get()) && ok;
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

void ActingPaletteClass::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, ActingPaletteClass, UID::Generator);
    META_BASECLASS(pDesc, ActingPaletteClass, UID::Owner);
    META_BASECLASS(pDesc, ActingPaletteClass, ActingOverridablePropOwner);
    META_MEMBER(pDesc, ActingPaletteClass, mName);
    META_MEMBER_FLAGS(pDesc, ActingPaletteClass, mPalettePtrs, MetaMemberFlag_NotSerialized);
    META_MEMBER_FLAGS(pDesc, ActingPaletteClass, mPaletteGroupPtrs, MetaMemberFlag_NotSerialized);
    META_MEMBER(pDesc, ActingPaletteClass, mAlternateNames);
    META_MEMBER(pDesc, ActingPaletteClass, mDefaultPaletteGroupID);
    META_MEMBER(pDesc, ActingPaletteClass, mFlags);
    pDesc->InstallSpecializedMetaOperation(eMetaOpLoadDependentResources, &MetaOperation_LoadDependentResources);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
}

// ---- Helper

ActingPaletteGroup* ActingPaletteClassHelper::CreatePaletteGroup(ActingPaletteClass* pc, const String& name) {
    pc->mPaletteGroupPtrs.push_back(std::make_unique<ActingPaletteGroup>());
    ActingPaletteGroup* g = pc->mPaletteGroupPtrs.back().get();
    g->miUniqueID = pc->GetNextUniqueID(true);
    g->mWeight = 1.0f;
    g->mName = name;
    return g;
}

void ActingPaletteClassHelper::CreateDefaultPaletteGroup(ActingPaletteClass* pc) {
    pc->mDefaultPaletteGroupID = CreatePaletteGroup(pc, "Default")->miUniqueID;
}
