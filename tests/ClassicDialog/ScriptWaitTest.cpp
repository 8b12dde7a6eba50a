// Scripts waiting for classic dialogs: a script thread that runs a dialog and
// waits sleeps until the instance ends, and a wait outside a script thread
// neither sleeps nor yields.
#include "ClassicDialogFixture.h"

#include "LuaRunChunk.h"
#include "Script/ScriptManager.h"

namespace {

class ScriptWaitTest : public ClassicDialogFixture {
protected:
    void SetUp() override {
        ClassicDialogFixture::SetUp();
        Solo("note");
        Link();
        ASSERT_TRUE(WriteResource(*mpRes, "talk.dlg"));
        ScriptManager::Initialize();
        L = ScriptManager::GetState();
        ASSERT_NE(L, nullptr);
    }
    void TearDown() override {
        DialogManager::DeleteAll();
        ScriptManager::Shutdown();
        ClassicDialogFixture::TearDown();
    }
    void Step() {
        ScriptManager::Update(1.0f / 60.0f);
        Frame();
    }
    lua_State* L = nullptr;
};

TEST_F(ScriptWaitTest, AThreadWaitsUntilTheInstanceEnds) {
    struct Case {
        const char* body;
    } cases[] = {
        {"DialogRunAndWait('talk', 'note')"},
        {"local id = DialogRun('talk', 'note') DialogWait(id)"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(LuaRunChunk(L, "done = false return 'ok'"), "ok");
        ScriptManager::CreateThread(String("state = 'waiting' ") + c.body + " done = true");
        Step();
        EXPECT_EQ(LuaRunChunk(L, "return tostring(done)"), "false") << c.body;
        EXPECT_TRUE(DialogManager::msDialogManager.IsInstanceActive());
        for (int i = 0; i < 30 && LuaRunChunk(L, "return tostring(done)") != "true"; ++i) Step();
        EXPECT_EQ(LuaRunChunk(L, "return tostring(done)"), "true") << c.body;
        EXPECT_FALSE(DialogManager::msDialogManager.IsInstanceActive());
    }
}

TEST_F(ScriptWaitTest, WaitsOutsideAThreadReturnAtOnce) {
    EXPECT_EQ(LuaRunChunk(L, "DialogRunAndWait('talk', 'note') return 'back'"), "back");
    EXPECT_EQ(LuaRunChunk(L, "DialogRunAndWait('talk', 'missing') return 'back'"), "back");
    EXPECT_EQ(LuaRunChunk(L, "return tostring(DialogGetNumChoices(12345))"), "-1");
    EXPECT_EQ(LuaRunChunk(L, "return tostring(DialogSelectChoice(12345, 1))"), "false");
    EXPECT_EQ(LuaRunChunk(L, "return table.concat(DialogGetAllNames('talk', 'SOLO'), ',')"), "note");
    EXPECT_EQ(LuaRunChunk(L, "return tostring(DialogExists('talk', 'note'))"), "true");
}

}  // namespace
