// The script state's shutdown empties every static list of script callbacks
// first: their records are pooled script functions, which must not outlive
// their pool or the state, whichever dialog system is on.
#include <gtest/gtest.h>

#include "LuaRunChunk.h"
#include "ClassicDialog/DialogUI.h"
#include "Containers/StdGlobals.h"
#include "DialogExecution/DlgContextVisitor.h"
#include "DialogGraph/DlgUtils.h"
#include "Foundation/Thread.h"
#include "Services/ConnectServices.h"
#include "Movement/Physics.h"
#include "ObjectModel/MetaStream.h"
#include "Script/ScriptManager.h"

namespace {

TEST(ScriptShutdown, EmptiesTheStaticCallbackListsScriptsFilled) {
    Thread::InitMainThread();
    ConnectServices();
    StdGlobals::Initialize();
    MetaStream::Initialize();
    for (bool dialog20 : {false, true}) {
        SCOPED_TRACE(dialog20 ? "node-based dialogs" : "classic dialogs");
        DlgUtils::Dialog20SetEnabled(dialog20);
        ScriptManager::Initialize();
        lua_State* L = ScriptManager::GetState();
        ASSERT_NE(L, nullptr);
        EXPECT_EQ(LuaRunChunk(L, "function f() end "
                                 "PhysicsSetDoneMovingCallback('f') "
                                 "DlgAddCallbackDialogBegin('f') DlgAddCallbackDialogEnd('f') "
                                 "DlgAddCallbackChoicesAvailable('f') DlgAddCallbackChoicesChanged('f') "
                                 "DialogUISetDlgBeginCallback('f') DialogUISetItemEndCallback('f') "
                                 "return 'set'"),
                  "set");
        Callbacks<int>* lists[] = {&DlgCallbacks::cbDlgBegin, &DlgCallbacks::cbDlgEnd, &DlgCallbacks::cbChoicesAvailable,
                                   &DlgCallbacks::cbChoicesChanged, &DialogUI::msDialogUI.mDlgBegin,
                                   &DialogUI::msDialogUI.mItemEnd};
        for (Callbacks<int>* list : lists) ASSERT_EQ(list->GetNumCallbacks(), 1);
        ASSERT_EQ(Physics::msAgentDoneCallback.GetNumCallbacks(), 1);

        ScriptManager::Shutdown();
        for (Callbacks<int>* list : lists) EXPECT_TRUE(list->IsEmpty());
        EXPECT_TRUE(Physics::msAgentDoneCallback.IsEmpty());
    }
    DlgUtils::ResetDialog20Enabled();
}

}  // namespace
