// The node-based dialog functions on a dialog loaded from its file: ids and
// names as object identifiers, node tables handed back, choices listed and
// selected, evaluation results and the neutral answers to bad arguments.
#include "Scene/SceneFixture.h"

#include "ConsoleCapture.h"
#include "DialogExecution/DlgManager.h"
#include "../../tools/DlgBuild.h"
#include "DialogGraph/DlgActionNodes.h"
#include "DialogGraph/DlgNodeChoices.h"
#include "DialogGraph/DlgStructuralNodes.h"
#include "DialogGraph/DlgUtils.h"

namespace {

class LuaDlg : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Dlg dlg;
        dlg.mName = "talk.dlog";
        auto* start = AddDlgNode<DlgNodeStart>(dlg, "start");
        auto* text = AddDlgNode<DlgNodeText>(dlg, "hello");
        auto* choices = AddDlgNode<DlgNodeChoices>(dlg, "choices");
        auto* wait = AddDlgNode<DlgNodeWait>(dlg, "wait");
        wait->AddCondition(new DlgConditionInput());
        LinkDlgNodes(start, text);
        LinkDlgNodes(text, choices);
        LinkDlgNodes(choices, wait);
        AddDlgNode<DlgNodeText>(dlg, "42");   // a name a script may give as a number
        auto* picked = AddDlgNode<DlgNodeScript>(dlg, "picked");
        picked->mScriptText = "picked = true";
        auto* choice = new DlgChoice();
        choice->GetID() = DlgObjID(String("the choice"));
        choice->mLink = DlgNodeLink(picked->GetID(), 1);
        choice->AddCondition(new DlgConditionInput());
        choice->mDlgObjectProps.GetProps(DlgObjectProps::eUserProps)
            ->SetKeyValue(Symbol(DlgConstants::strPropertyKeyDisplay), String("Pick me"));
        choice->mDlgObjectProps.mFlags.mFlags |= DlgObjectProps::eUserProps;
        picked->mPrev = DlgNodeLink(choice->GetID(), 1);
        choices->mChoices.AddChild(choice);
        dlg.UpdateChildLookupMap();
        ASSERT_TRUE(Save(dlg, "talk.dlog"));
        DlgUtils::Dialog20SetEnabled(true);
        DlgManager::Initialize();
        ASSERT_NE(DlgManager::GetManager(), nullptr);
    }
    void TearDown() override {
        DlgManager::Shutdown();
        SceneFixture::TearDown();
    }
    void Frame() { DlgManager::GetManager()->PeriodicCall(); }
};

TEST_F(LuaDlg, ObjectIdentifiersAndNodeTables) {
    const struct {
        const char* code;
        const char* want;
    } cases[] = {
        {"return DlgRun('talk', 'start') > 0", "true"},
        {"return DlgRun('talk', DlgEvaluateToNode('talk', 'start', 'text', false)['Node ID']) > 0", "true"},
        {"return DlgRun('talk', 'dlg_id: 0')", "-1"},
        {"return DlgRun('talk', DlgEvaluateToNode('talk', 'start', 'text', false))", "-1"},
        {"return DlgRun('talk', 'nobody')", "-1"},
        {"return DlgRun('missing', 'start')", "-1"},
        {"return DlgEvaluateToNode('talk', 'start', 'text', false)['Node ID'] == "
         "DlgNodeGetNextNode('talk', 'start')['Node ID']", "true"},
        {"return DlgEvaluateToNode('talk', 'start', 'exit', false)", "nil"},
        {"return select('#', DlgCollectNodesOfType('talk', 'start', 'nothing', false))", "2"},
        {"return #DlgCollectNodesOfType('talk', 'start', 'text', false)", "1"},
        {"return DlgObjectLeadsToUnplayedNode('text', 'talk', 'start', -1)", "false"},
        {"return DlgObjectLeadsToUnplayedNode('text', 'talk', 'start', 0)", "true"},
        {"return DlgIsObjVisible('talk', 'hello')", "true"},
        {"return DlgIsObjVisible('talk', 'nobody')", "false"},
        {"return DlgIsObjVisible('talk', 42)", "true"},
        {"return DlgIsObjVisible('talk', '42')", "true"},
        {"return DlgIsObjVisible('talk', 43)", "false"},
        {"return #DlgGetChainHeadNodes('talk')", "0"},
        {"return DlgGetTextNodeText('talk', 'start')", ""},
        {"return select('#', DlgGetExchangeNodeSpeakers('talk', 'start'))", "0"},
        {"return #DlgGetChoices(12345)", "0"},
        {"return DlgIs20SystemEnabled()", "true"},
        {"return select('#', DlgSetBehaviorAllowEndlessLangAliasChain(1, 2))", "2"},
    };
    // Booleans read back through tostring: the chunk runner shows texts and numbers.
    for (const auto& c : cases)
        EXPECT_EQ(Run("return tostring((" + std::string(c.code + 7) + "))"), c.want) << c.code;
    EXPECT_EQ(DlgManager::GetManager()->mBehaviorFlags & 1, 1);
}

TEST_F(LuaDlg, ChoicesAreListedSelectedAndTaken) {
    Run("id = DlgRun('talk', 'start')");
    Frame();
    EXPECT_EQ(Run("local c = DlgGetChoices(id) return #c .. ' ' .. c[1]['Choice Display Text'] .. ' ' .. "
                  "tostring(c[1]['Choice Object ID']):sub(1, 8)"),
              "1 Pick me dlg_id: ");
    EXPECT_EQ(Run("return tostring(DlgChoiceLeadsToUnplayedNode('script', id, DlgGetChoices(id)[1]['Choice ID'], 0))"),
              "true");
    {
        ConsoleCapture console;
        Run("DlgSelectChoice(id, 999999)");
        EXPECT_TRUE(console.Contains("Warning, DlgSelectChoice( instance id: "));
        EXPECT_TRUE(console.Contains(", choice id: 999999 ) called, and instance and/or choice not found"));
    }
    Run("DlgSelectChoice(id, DlgGetChoices(id)[1]['Choice ID'])");
    Frame();
    EXPECT_EQ(Run("return tostring(picked) .. ' ' .. tostring(DlgIsRunning(id))"), "true false");
}

TEST_F(LuaDlg, NodeCallbacksByTypeNameOrAll) {
    Run("calls = {} function Note(dlg, node, inst, count) calls[#calls + 1] = dlg .. ':' .. count end");
    Run("DlgSetCallbackNodeBegin('Note', 'ALL') DlgSetCallbackNodeEnd('Note', 'no such kind')");
    Run("id = DlgRun('talk', 'start')");
    Frame();
    EXPECT_EQ(Run("return table.concat(calls, ',')"), "talk.dlog:0,talk.dlog:0,talk.dlog:0,talk.dlog:0");
    Run("DlgStop(id)");
    EXPECT_EQ(Run("return tostring(DlgIsRunning(id))"), "false");
}

}  // namespace
