// Shutting all scenes down closes the dialogs of whichever dialog system is
// on, and the script host's end leaves the interface no stale reference.
#include "ClassicDialogFixture.h"

#include "DialogExecution/DlgContext.h"
#include "DialogExecution/DlgManager.h"
#include "DialogGraph/Dlg.h"
#include "DialogGraph/DlgActionNodes.h"
#include "DialogGraph/DlgCondition.h"
#include "DialogGraph/DlgNodeExchange.h"
#include "DialogGraph/DlgStructuralNodes.h"
#include "DialogGraph/DlgUtils.h"
#include "LuaRunChunk.h"
#include "Scene/Scene.h"
#include "Script/ScriptManager.h"

namespace {

template <class T>
T* AddNode(Dlg& dlg, const char* id) {
    T* n = new T();
    n->GetID() = DlgObjID(String(id));
    n->mName = Symbol(id);
    dlg.AddNode(n);
    dlg.AddNodeToLookupMaps(n);
    n->Initialize();
    return n;
}

class ShutdownTest : public ClassicDialogFixture {
protected:
    void TearDown() override {
        if (DlgManager::GetManager()) DlgManager::Shutdown();
        DlgUtils::ResetDialog20Enabled();
        ScriptManager::Shutdown();
        ClassicDialogFixture::TearDown();
    }
};

TEST_F(ShutdownTest, ShuttingScenesDownDeletesClassicDialogsWithoutCallbacks) {
    DialogItem* note = Solo("note");
    Line(mpRes->GetRes<DialogExchange>(note->mExchanges[0]), AddLine("A line shown as timed text."));
    DialogDialog* talk = Dialog("talk");
    DialogBranch* start = Branch(talk, "start");
    Add(start->mItems, Item("ask"));
    Add(start->mItems, Item("leave"));
    Link();
    DialogManager& m = DialogManager::msDialogManager;
    m.SetChoreAgentRemap({{String("Hero"), String("Stand-in")}});
    const int solo = m.RunDialog(mhRes, "note", "");
    const int dialog = m.RunDialog(mhRes, "talk", "");
    Frames(2);
    ASSERT_NE(Current(dialog), nullptr);
    ASSERT_NE(DialogUI::msDialogUI.FindTimedText(solo), nullptr);
    ASSERT_EQ(m.GetCurrentDialogID(), dialog);
    UIEvents().clear();

    Scene::ShutdownAll();
    EXPECT_FALSE(m.IsInstanceActive());
    EXPECT_EQ(Current(solo), nullptr);
    EXPECT_EQ(m.GetCurrentDialogID(), -1);
    EXPECT_TRUE(DialogUI::msDialogUI.GetTimedTexts().empty());
    EXPECT_TRUE(m.GetChoreAgentRemap().empty());
    Frames(3);
    EXPECT_TRUE(UIEvents().empty()) << "no end callback, no interface call: " << UIEvents().front();
}

TEST_F(ShutdownTest, ShuttingScenesDownStopsNodeDialogsAndClearsTheirRemap) {
    ScriptManager::Initialize();
    DlgUtils::Dialog20SetEnabled(true);
    ASSERT_TRUE(DlgUtils::Dialog20Enabled());
    ASSERT_NE(DlgManager::GetManager(), nullptr);
    Dlg dlg;
    Handle<Dlg> hDlg(&dlg, String("intro.dlog"), true);
    auto* first = AddNode<DlgNodeStart>(dlg, "start");
    auto* wait = AddNode<DlgNodeWait>(dlg, "wait");
    wait->AddCondition(new DlgConditionInput());
    first->mNext = DlgNodeLink(wait->GetID(), first->mChainContextTypeID);
    wait->mPrev = DlgNodeLink(first->GetID(), wait->mChainContextTypeID);
    DlgManager& node = *DlgManager::GetManager();
    node.RunDlg(new DlgContext(hDlg, DlgContext::eModeRun), first->GetID(), false);
    node.PeriodicCall();
    ASSERT_EQ(node.GetNumInstances(), 1);
    Map<String, String> remap;
    remap[String("a")] = String("b");
    DlgNodeExchange::SetAgentRemap(remap);

    Scene::ShutdownAll();
    EXPECT_EQ(node.GetNumInstances(), 0);
    EXPECT_TRUE(DlgNodeExchange::GetAgentRemap().empty());
}

TEST_F(ShutdownTest, TheScriptHostsEndForgetsTheTestCallback) {
    ScriptManager::Initialize();
    lua_State* L = ScriptManager::GetState();
    ASSERT_EQ(LuaRunChunk(L, "function DlgTest() end DialogUISetDlgTestCallback('DlgTest') return 'ok'"), "ok");
    EXPECT_NE(DialogUI::msDialogUI.GetDialogTestCallback(), 0);
    ScriptManager::Shutdown();
    EXPECT_EQ(DialogUI::msDialogUI.GetDialogTestCallback(), 0);

    // The next state hands out the same reference numbers: setting the test
    // callback there must not release a reference it never made.
    ScriptManager::Initialize();
    L = ScriptManager::GetState();
    ASSERT_EQ(LuaRunChunk(L, "function Other() return 'still here' end return 'ok'"), "ok");
    const int other = ScriptManager::ReferenceFunction("Other");
    ASSERT_GT(other, 0);
    ASSERT_EQ(LuaRunChunk(L, "function DlgTest() end DialogUISetDlgTestCallback('DlgTest') return 'ok'"), "ok");
    lua_rawgeti(L, LUA_GLOBALSINDEX, other);
    EXPECT_TRUE(lua_isfunction(L, -1)) << "the other reference survives";
    lua_pop(L, 1);
    ScriptManager::UnReferenceFunction(other);
}

}  // namespace
