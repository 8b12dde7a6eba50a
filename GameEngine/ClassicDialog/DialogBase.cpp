// The part every classic dialog element shares: its stream form, rule,
// background chore, dependent visibility and style-guide overrides.
#include "ClassicDialog/DialogBase.h"

#include "ClassicDialog/ClassicDialogServices.h"
#include "ClassicDialog/DialogResource.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"

DialogBase::~DialogBase() { SetStyleGuideRefs(nullptr); }

void DialogBase::SetStyleGuideRefs(std::vector<DialogExternal>* refs) {
    if (refs == mpStyleGuideRefs) return;
    delete mpStyleGuideRefs;
    mpStyleGuideRefs = refs;
}

void DialogBase::GenerateExchangeChores(bool calculateStyles) {
    if (calculateStyles && mpResource) mpResource->CalculateActorStyles();
}

bool DialogBase::ShiftSelf(ShiftDir dir) {
    if (DialogBase* parent = GetParent()) return parent->ShiftSubElem(ToResourceID(), dir);
    return mpResource && mpResource->ShiftByUniqueId(mUID, dir);
}

DialogBase* DialogBase::GetParent() const {
    return mpResource && mParentUID ? mpResource->GetDialogBaseByUniqueID(mParentUID) : nullptr;
}

Handle<Chore> DialogBase::GetBackgroundChore(bool inherit) {
    if (DialogHandleResolves(mhBackgroundChore)) return mhBackgroundChore;
    if (inherit && mpResource && mParentUID)
        if (DialogBase* parent = GetParent()) return parent->GetBackgroundChore(false);
    return Handle<Chore>();
}

Handle<DialogResource> DialogBase::GetResHandle() const {
    ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache;
    HandleObjectInfo* info = cache && mpResource ? cache->FindCachedObject(mpResource->mObjectName) : nullptr;
    return info ? Handle<DialogResource>(info) : Handle<DialogResource>();
}

bool DialogBase::TestDependentVisBranch() const {
    if (mDependentVisBranch.empty()) return true;
    Handle<DialogResource> h = GetResHandle();
    DialogResource* res = DialogHandleResolves(h) ? h.GetObject() : nullptr;
    if (!res) return false;
    for (const auto& [id, branch] : res->mResBranches) {
        if (!branch->mName.IsEquivalentTo(mDependentVisBranch)) continue;
        for (int itemID : branch->mItems) {
            DialogItem* item = res->GetRes<DialogItem>(itemID);
            if (item && item->IsInstanceVisible() && !item->mbFallbackModeOn) return true;
        }
        return false;
    }
    return false;
}

void* DialogBase::GetRule() {
    if (!mRule.HasObject()) {
        void* rule = mRule.Get(true);
        if (!rule) return nullptr;
        GetClassicDialogServices().PrepareRule(rule);
        mFlags.Set(eHasRule);
    }
    return mRule.Get(false);
}

void DialogBase::ClearRule() {
    mRule.Clear();
    mFlags.Clear(eHasRule);
}

void DialogBase::CopyOtherElem(const DialogBase& other) {
    if (!mpResource) mpResource = other.mpResource;
    mDialogElemType = other.mDialogElemType;
    if (other.mRule.HasObject())
        if (void* rule = GetRule()) GetClassicDialogServices().RuleAssign(rule, other.mRule.Get());
    mhBackgroundChore = other.mhBackgroundChore;
    mDependentVisBranch = other.mDependentVisBranch;
}

void DialogBase::SetRuleName() {
    void* rule = GetRuleIfAny();
    if (!rule) return;
    ClassicDialogServices& s = GetClassicDialogServices();
    if (s.RuleIsEmpty(rule)) s.RuleSetName(rule, String());
    else s.RuleSetName(rule, (mpResource ? mpResource->mObjectName : String()) + ":" + GetEditorName(true));
}

void DialogBase::UpdateActorStyleOverrides(const ActorStyleMap& inherited, ActorStyleMap& result) {
    if (mpStyleGuideRefs) {
        for (const DialogExternal& ref : *mpStyleGuideRefs) {
            String key = GetClassicDialogServices().StyleGuideRefName(ref.Get());
            if (size_t dot = key.rfind('.'); dot != String::npos) key.erase(dot);
            key.ToLower();
            if (result.count(key)) {
                ConsoleMessage(0, "Dialog System") << "UpdateActorStyleOverrides" << " Warning: dialog element \""
                                                   << GetEditorName(false) << "\" has > 1 style guide reference for actor \""
                                                   << key << "\"\n";
                continue;
            }
            result[key] = ref.Get();
        }
    }
    for (const auto& [key, ref] : inherited) result.emplace(key, ref);
}

MetaOpResult DialogBase::MetaOperation_Serialize(void* pObj, const MetaClassDescription* pDesc,
                                                 const MetaMemberDescription* pCtx, void* pUserData) {
    auto* e = static_cast<DialogBase*>(pObj);
    auto* stream = static_cast<MetaStream*>(pUserData);
    const bool reading = stream->IsRead();
    ClassicDialogServices& s = GetClassicDialogServices();
    if (e->mFlags.Test(eHasRule) && (!e->mRule.HasObject() || s.RuleIsEmpty(e->mRule.Get()))) e->ClearRule();
    if (!reading) e->mbHasStyleGuides = e->mpStyleGuideRefs != nullptr;
    if (Meta::MetaOperation_Serialize(pObj, pDesc, pCtx, pUserData) != eMetaOp_Succeed || stream->GetErrorBits())
        return eMetaOp_Fail;
    if (e->mFlags.Test(eHasRule)) {
        if (reading) {
            e->mRule.Clear();
            e->mFlags.Clear(eHasRule);
            if (!e->GetRule()) return eMetaOp_Fail;   // rules are not registered: the bytes cannot be read
        }
        if (!e->mRule.Serialize(stream)) return eMetaOp_Fail;
    }
    if (e->mbHasStyleGuides) {
        if (reading) e->SetStyleGuideRefs(new std::vector<DialogExternal>());
        int count = (int)e->mpStyleGuideRefs->size();
        stream->serialize_int(count);
        if (reading && !stream->CheckCount(count, 4, "StyleGuideRef")) return eMetaOp_Fail;
        if (reading) e->mpStyleGuideRefs->reserve((size_t)count);
        for (int i = 0; i < count; ++i) {
            if (reading) e->mpStyleGuideRefs->emplace_back("StyleGuideRef");
            if (!(*e->mpStyleGuideRefs)[(size_t)i].Serialize(stream)) return eMetaOp_Fail;
        }
    }
    return stream->GetErrorBits() ? eMetaOp_Fail : eMetaOp_Succeed;
}

void DialogBase::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER_FLAGS(pDesc, DialogBase, mDialogElemType, MetaMemberFlag_EnumIntType);
    META_MEMBER(pDesc, DialogBase, mUID);
    META_MEMBER(pDesc, DialogBase, mhBackgroundChore);
    META_MEMBER(pDesc, DialogBase, mbHasStyleGuides);
    META_MEMBER(pDesc, DialogBase, mDependentVisBranch);
    META_MEMBER(pDesc, DialogBase, mDescriptiveName);
    META_MEMBER(pDesc, DialogBase, mFlags);
    META_MEMBER(pDesc, DialogBase, mTaskID);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &DialogBase::MetaOperation_Serialize);
}
