// The data-only node kinds: Jump, the action nodes and the structural nodes.
#include "DialogGraph/DlgActionNodes.h"
#include "DialogGraph/Dlg.h"
#include "DialogGraph/DlgNodeJump.h"
#include "DialogGraph/DlgStructuralNodes.h"
#include "DialogGraph/DlgUtils.h"
#include "ObjectModel/MetaOperations.h"

DLG_NODE_KIND_IMPL(DlgNodeJump, Jump, 7, "Jump", 0x2)
DLG_NODE_KIND_IMPL(DlgNodeChore, Chore, 3, "Chore", 0x1)
DLG_NODE_KIND_IMPL(DlgNodeIdle, Idle, 6, "Idle", 0x1)
DLG_NODE_KIND_IMPL(DlgNodeLogic, Logic, 8, "Logic", 0x1)
DLG_NODE_KIND_IMPL(DlgNodeScript, Script, 9, "Script", 0x1)
DLG_NODE_KIND_IMPL(DlgNodeWait, Wait, 13, "Wait", 0x1)
DLG_NODE_KIND_IMPL(DlgNodeStart, Start, 11, "Start", 0x42)
DLG_NODE_KIND_IMPL(DlgNodeExit, Exit, 5, "Exit", 0x1)
DLG_NODE_KIND_IMPL(DlgNodeNotes, Notes, 14, "Notes", 0x8)
DLG_NODE_KIND_IMPL(DlgNodeText, Text, 12, "Text", 0x54)
DLG_NODE_KIND_IMPL(DlgNodeCancelChoices, CancelChoices, 15, "Cancel Choices", 0x1)

void DlgNodeJump::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueTypeData;
    META_BASECLASS(pDesc, DlgNodeJump, DlgNode);
    META_MEMBER(pDesc, DlgNodeJump, mJumpToLink);
    META_MEMBER(pDesc, DlgNodeJump, mJumpToName);
    META_MEMBER_FLAGS(pDesc, DlgNodeJump, mJumpTargetClass, MetaMemberFlag_EnumIntType)
        ->AddEnumValue("eToName", eToName)
        .AddEnumValue("eToParent", eToParent);
    META_MEMBER_FLAGS(pDesc, DlgNodeJump, mJumpBehavior, MetaMemberFlag_EnumIntType)
        ->AddEnumValue("eJumpAndExecute", eJumpAndExecute)
        .AddEnumValue("eJumpExecuteAndReturn", eJumpExecuteAndReturn)
        .AddEnumValue("eReturn", eReturn);
    META_MEMBER(pDesc, DlgNodeJump, mhJumpToDlg);
}

void DlgNodeChore::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueTypeData;
    // The base part comes last in this kind's stream.
    META_MEMBER(pDesc, DlgNodeChore, mChore);
    META_MEMBER(pDesc, DlgNodeChore, mPriority);
    META_MEMBER(pDesc, DlgNodeChore, mLooping);
    META_BASECLASS(pDesc, DlgNodeChore, DlgNode);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &Meta::MetaOperation_Serialize);
}

void DlgNodeIdle::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueTypeData;
    META_BASECLASS(pDesc, DlgNodeIdle, DlgNode);
    META_MEMBER(pDesc, DlgNodeIdle, mhIdle);
    META_MEMBER_FLAGS(pDesc, DlgNodeIdle, mOverrideOptionTime, MetaMemberFlag_EnumIntType)
        ->AddEnumValue("eUseDefaults", eUseDefaults)
        .AddEnumValue("eOverride", eOverride);
    META_MEMBER_FLAGS(pDesc, DlgNodeIdle, mOverrideOptionStyle, MetaMemberFlag_EnumIntType)
        ->AddEnumValue("eUseDefaults", eUseDefaults)
        .AddEnumValue("eOverride", eOverride);
    META_MEMBER(pDesc, DlgNodeIdle, mTransitionTimeOverride);
    META_MEMBER(pDesc, DlgNodeIdle, mTransitionStyleOverride);
    META_MEMBER(pDesc, DlgNodeIdle, mIdleSlot);
}

void DlgNodeLogic::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueTypeData;
    META_BASECLASS(pDesc, DlgNodeLogic, DlgNode);
    META_MEMBER(pDesc, DlgNodeLogic, mRule);
}

DlgNodeScript::DlgNodeScript() : mbBlocking(DlgUtils::GetScriptNodeBlockingDefault()) {}

void DlgNodeScript::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueTypeData;
    META_BASECLASS(pDesc, DlgNodeScript, DlgNode);
    META_MEMBER(pDesc, DlgNodeScript, mScriptText);
    META_MEMBER(pDesc, DlgNodeScript, mbBlocking);
    META_MEMBER(pDesc, DlgNodeScript, mbExecuteOnInstanceRetire);
}

void DlgNodeWait::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueTypeData;
    META_BASECLASS(pDesc, DlgNodeWait, DlgNode);
    META_BASECLASS(pDesc, DlgNodeWait, DlgConditionSet);
}

void DlgNodeStart::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueTypeData;
    META_BASECLASS(pDesc, DlgNodeStart, DlgNode);
}

void DlgNodeExit::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueTypeData;
    META_BASECLASS(pDesc, DlgNodeExit, DlgNode);
}

static MetaOpResult NothingToShow(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

void DlgNodeNotes::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueTypeData;
    META_BASECLASS(pDesc, DlgNodeNotes, DlgNode);
    META_MEMBER(pDesc, DlgNodeNotes, mNoteText);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPanel, &NothingToShow);
}

bool DlgNodeText::CollectLanguage(std::vector<const LanguageResProxy*>& out) const {
    out.push_back(&mLangResProxy);
    return true;
}

void DlgNodeText::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueTypeData;
    META_BASECLASS(pDesc, DlgNodeText, DlgNode);
    META_MEMBER(pDesc, DlgNodeText, mLangResProxy);
}

void DlgNodeCancelChoices::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueTypeData;
    META_BASECLASS(pDesc, DlgNodeCancelChoices, DlgNode);
    META_MEMBER(pDesc, DlgNodeCancelChoices, mCancelGroup);
}
