// The Jump node: where the flow goes (a named node, here or in another
// dialog, or the parent of the chain) and whether it comes back.
#pragma once

#include "DialogGraph/DlgNodeKind.h"

class DlgNodeJump : public DlgNode {
    DLG_NODE_KIND(DlgNodeJump)
    enum JumpTargetClass { eToName = 1, eToParent = 2 };
    enum JumpBehavior { eJumpAndExecute = 1, eJumpExecuteAndReturn = 2, eReturn = 3 };

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    DlgNodeLink mJumpToLink;
    Symbol mJumpToName;
    int mJumpTargetClass = eToName;
    int mJumpBehavior = eJumpAndExecute;
    Handle<Dlg> mhJumpToDlg;
};
