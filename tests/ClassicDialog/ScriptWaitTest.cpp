// Scripts waiting for classic dialogs: a script thread that runs a dialog and
// waits sleeps until the instance ends, and a wait outside a script thread
// neither sleeps nor yields.
#include "ClassicDialogFixture.h"

#include "LuaRunChunk.h"
#include "Script/ScriptManager.h"

#include <cstring>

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

// The wait returns once the instance is gone: the thread sees it gone, and a
// second wait on it (or on a stopped instance) returns at once.
TEST_F(ScriptWaitTest, AWaitReturnsOnceTheInstanceIsGone) {
    ScriptManager::CreateThread(String("id = DialogRun('talk', 'note') DialogWait(id) "
                                       "after = tostring(DialogIsRunning(id)) DialogWait(id) "
                                       "other = DialogRun('talk', 'note') DialogStop(other) DialogWait(other) "
                                       "done = tostring(DialogIsRunning(other))"));
    for (int i = 0; i < 60 && LuaRunChunk(L, "return tostring(done)") == "nil"; ++i) Step();
    EXPECT_EQ(LuaRunChunk(L, "return tostring(after) .. ' ' .. tostring(done)"), "false false");
    Step();   // the ended thread is reaped
    EXPECT_EQ(LuaRunChunk(L, "return GetNumExecutingThreads()"), "0");
}

// Inside pcall the waits are refused before they start anything, by name,
// and the thread's next Yield resumes in the next frame.
TEST_F(ScriptWaitTest, AWaitInsidePcallIsRefusedByName) {
    struct Case {
        const char* call;
        const char* error;
        bool        started;
    } cases[] = {
        {"pcall(DialogRunAndWait, 'talk', 'note')", "DialogRunAndWait: a script thread cannot wait", false},
        {"pcall(DialogWait, DialogRun('talk', 'note'))", "DialogWait: a script thread cannot wait", true},
    };
    for (const Case& c : cases) {
        ScriptManager::CreateThread(String("n = 0 ok, err = ") + c.call + " n = 1 Yield() n = 2");
        EXPECT_EQ(LuaRunChunk(L, "return tostring(ok) .. ' ' .. n"), "false 1") << c.call;
        EXPECT_EQ(LuaRunChunk(L, "return err:sub(1, " + std::to_string(std::strlen(c.error)) + ")"), c.error);
        EXPECT_EQ(LuaRunChunk(L, "return tostring(DialogIsRunning())"), c.started ? "true" : "false") << c.call;
        Step();
        EXPECT_EQ(LuaRunChunk(L, "return n"), "2") << c.call;
        DialogManager::DeleteAll();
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

// The notes of a solo item are those of its exchanges, each note's entries
// in turn, notes by ascending id.
TEST_F(ScriptWaitTest, SoloItemNotesComeFromItsExchanges) {
    DialogItem* item = Solo("noted", 2);
    auto note = [](NoteCollection& notes, int id, const char* category, const char* text) {
        auto* n = new Note();
        n->miUniqueID = id;
        auto* entry = new Note::Entry();
        entry->mCategory = category;
        entry->mText = text;
        n->mEntries.Push_Back(Ptr<Note::Entry>(entry));
        notes.mNotes[id] = Ptr<Note>(n);
    };
    note(item->GetExchangeAt(0)->mNotes, 9, "sound", "louder");
    note(item->GetExchangeAt(0)->mNotes, 4, "acting", "smile");
    note(item->GetExchangeAt(1)->mNotes, 1, "text", "typo");
    Link();
    ASSERT_TRUE(WriteResource(*mpRes, "talk.dlg"));
    EXPECT_EQ(LuaRunChunk(L, "local t = {} for i, e in ipairs(DialogGetSoloItemNotes('talk', 'noted')) do "
                             "t[i] = e.category .. ':' .. e.text end return table.concat(t, ',')"),
              "acting:smile,sound:louder,text:typo");
    EXPECT_EQ(LuaRunChunk(L, "return select('#', DialogGetSoloItemNotes('talk', 'absent'))"), "0");
}

// Script numbers are single floats: the highest instance id the manager
// hands out still goes to the script and back whole, and the next wraps to 1.
TEST_F(ScriptWaitTest, ScriptsNameTheHighestInstanceID) {
    DialogManager::msDialogManager.SetNextInstanceID(DialogManager::kMaxInstanceID);
    EXPECT_EQ(LuaRunChunk(L, "id = DialogRun('talk', 'note') return string.format('%d', id)"), "16777215");
    EXPECT_EQ(LuaRunChunk(L, "return tostring(DialogIsRunning(id)) .. ',' .. tostring(DialogIsSoloItemRunning(id))"),
              "true,true");
    EXPECT_EQ(LuaRunChunk(L, "return tostring(DialogStop(id))"), "true");
    EXPECT_EQ(LuaRunChunk(L, "return tostring(DialogIsRunning(id))"), "false");
    EXPECT_EQ(LuaRunChunk(L, "return string.format('%d', DialogRun('talk', 'note'))"), "1");
}

}  // namespace
