// Input through the whole engine, headless: "imap" resources from the game
// folder and from an archive in it, and touches from scripted input reaching
// Lua handlers as input codes with window-relative positions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "LuaRunChunk.h"
#include "EngineFixture.h"
#include "FileSystem/FileiPhone.h"
#include "Foundation/Metrics.h"
#include "Game/GameEngine.h"
#include "Game/InputMapper.h"
#include "ObjectModel/Handle.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Shell/EAGLView.h"
#include "Platforms/Host/HostInputScript.h"
#include "Shell/iPhone_Shell.h"
#include "Script/ScriptManager.h"

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using E = InputMapper;

static const char kBoot[] =
    "log = {} booted = true\n"
    "local function Record(name, e) log[#log + 1] = string.format('%s %d %d %.4g %.4g', name, e.code, e.type, e.x, e.y) end\n"
    "function Press(e) Record('Press', e) end\n"
    "function Release(e) Record('Release', e) end\n"
    "function Key(e) Record('Key', e) end\n"
    "function Packed(e) Record('Packed', e) end\n";

struct Mapping { int code, type; const char* function; };

// Writes an input mapper as the tools store it: a meta stream of its name and mappings.
static void WriteImap(const fs::path& path, const char* name, std::initializer_list<Mapping> mappings) {
    fs::create_directories(path.parent_path());
    InputMapper mapper;
    mapper.mName = name;
    for (const Mapping& m : mappings) mapper.AddEvent(m.code, E::EventType(m.type), m.function, -1);
    FileiPhone device;   // the stream's pointers count nothing the test must free
    Ptr<FileInterface> file(&device);
    ASSERT_TRUE(file->Open(path.string(), eFileMode_Write, 0));
    MetaStream stream;
    ASSERT_TRUE(stream.Open(file, MetaStream::eMetaStream_Write));
    ASSERT_TRUE(PerformMetaSerialize(&stream, &mapper));
    ASSERT_TRUE(stream.Close());
    file->Close();
}

class InputEngine : public ::testing::Test {
protected:
    void Start() {
        std::ofstream(mFixture.mResource / "Pack" / "_boot.lua") << kBoot;
        Metrics::mFixedFrameTime = 1.0f / 60.0f;
        SetIPhoneCursorPosition(0.0f, 0.0f);   // the shell's cursor outlives earlier tests' engines
        ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
        for (int i = 0; i < 10 && !Global("booted"); ++i) Tick();
        ASSERT_TRUE(Global("booted"));
    }
    void TearDown() override { Metrics::mFixedFrameTime = 0.0f; }
    void Tick() { mFixture.mpView->drawView(); }
    static bool Global(const char* name) { return LuaGlobalIsTrue(ScriptManager::GetState(), name); }
    static Strings Log() {
        Strings out;
        lua_State* L = ScriptManager::GetState();
        lua_getglobal(L, "log");
        for (int i = 1; lua_rawgeti(L, -1, i), !lua_isnil(L, -1); ++i) {
            out.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 2);
        return out;
    }
    // Makes the mapper active (it joins at the next frame's input stage).
    InputMapper* Activate(const char* name) {
        Handle<InputMapper> h(name);
        InputMapper* m = h.GetObject();
        if (m) m->SetActive(true);
        Tick();
        return m;
    }

    EngineFixture mFixture{"input-engine"};
};

TEST_F(InputEngine, ImapResourcesLoadFromTheGameFolderAndFromArchives) {
    const fs::path pack = mFixture.mResource / "Pack";
    WriteImap(pack / "menu.imap", "menu.imap", {{768, 0, "Press"}, {768, 1, "Release"}, {65, 0, "Key()"}});
    const fs::path loose = mFixture.mRoot / "tobepacked";
    WriteImap(loose / "Packed.imap", "packed.imap", {{1304, 0, "Packed"}});
    const std::string pack_cmd = QV_BINARY_DIR "/qvarch_pack " + loose.string() + " " +
                                 (pack / "inputs.qvarch").string();
    ASSERT_EQ(std::system(pack_cmd.c_str()), 0);
    Start();
    EXPECT_EQ(MetaClassDescription::FindMetaClassDescriptionByExtention("imap"),
              MetaClassDescription_Typed<InputMapper>::GetMetaClassDescription());

    InputMapper* menu = Activate("menu.imap");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetName(), "menu.imap");
    ASSERT_EQ(menu->GetMappedEvents().GetSize(), 3);
    EXPECT_EQ(menu->GetMappedEvents()[2].mInputCode, 65);
    EXPECT_EQ(menu->GetMappedEvents()[2].mScriptFunction, "Key()");
    InputMapper* packed = Activate("PACKED.imap");
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed->GetName(), "packed.imap");
    // An active mapper holds a lock on its cache record, so it cannot be purged.
    HandleObjectInfo* record = Handle<InputMapper>("menu.imap").GetHandleObjectInfo();
    EXPECT_EQ(record->mLockCount, 1);
    EXPECT_FALSE(record->Unload());

    GameEngine_Event(3, 0, 0, 0);
    GameEngine_Event(4, 0, 0, 0);
    GameEngine_Event(15, 0, 0, 0);
    GameEngine_Event(1, 'a', 0, 0);   // "Key()" resolves to nothing: skipped
    Tick();
    EXPECT_EQ(Log(), (Strings{"Press 768 0 0 0", "Release 768 1 0 0", "Packed 1304 0 0 0"}));
    menu->SetActive(false);
    EXPECT_EQ(record->mLockCount, 0);
}

TEST_F(InputEngine, APointerPressAtADevicePositionReachesALuaHandler) {
    WriteImap(mFixture.mResource / "Pack" / "touch.imap", "touch.imap", {{768, 0, "Press"}, {768, 1, "Release"}});
    Start();
    ASSERT_NE(Activate("touch.imap"), nullptr);
    HostInputScript input;
    // The 64x48 window: a press at (16, 36) is a quarter across and three quarters down.
    input.Parse("1 down 16 36\n2 move 48 12\n3 up\n");
    for (int tick = 1; tick <= 4; ++tick) {
        std::vector<HostEvent> events;
        input.TakeEvents(tick, events);
        for (const HostEvent& e : events) mFixture.mpView->HandleTouchEvent(e);
        Tick();
    }
    EXPECT_EQ(Log(), (Strings{"Press 768 0 0.25 0.75", "Release 768 1 0.75 0.25"}));
}
