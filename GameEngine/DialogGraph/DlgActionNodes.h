// Nodes that make a dialog act: play a chore, start an idle, apply a rule,
// run a script, wait for conditions.
#pragma once

#include "Animation/Chore.h"
#include "DialogGraph/DlgCondition.h"
#include "DialogGraph/DlgRuleHolder.h"
#include "DialogGraph/DlgNodeKind.h"

class DlgNodeChore : public DlgNode {
    DLG_NODE_KIND(DlgNodeChore)
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Handle<Chore> mChore;
    int mPriority = 100;
    bool mLooping = false;
};

class DlgNodeIdle : public DlgNode {
    DLG_NODE_KIND(DlgNodeIdle)
    enum OverrideOption { eUseDefaults = 1, eOverride = 2 };
    // The idle group comes from the dialog context at run time.
    Symbol GetIdleGroup() const { return Symbol(); }
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Handle<Chore> mhIdle;
    int mOverrideOptionTime = eUseDefaults;
    int mOverrideOptionStyle = eUseDefaults;
    float mTransitionTimeOverride = 0.25f;
    int mTransitionStyleOverride = 4;
    int mIdleSlot = 1;
};

class DlgNodeLogic : public DlgNode {
    DLG_NODE_KIND(DlgNodeLogic)
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    DlgRuleHolder mRule;
};

class DlgNodeScript : public DlgNode {
    DLG_NODE_KIND(DlgNodeScript)
    // Blocking starts from the process-wide default.
    DlgNodeScript();
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    String mScriptText;
    bool mbBlocking = false;
    bool mbExecuteOnInstanceRetire = false;
};

// A copy gets conditions of its own.
class DlgNodeWait : public DlgNode, public DlgConditionSet {
    DLG_NODE_KIND(DlgNodeWait)
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};
