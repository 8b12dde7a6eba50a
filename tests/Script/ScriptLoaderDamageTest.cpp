// Scripts in zips whose members lie about their size or carry damaged data:
// the loader refuses them with a message and never runs a shorter script.
#include "ScriptFixture.h"
#include "ZipPatch.h"

namespace {

class LoaderDamage : public ScriptFixture {
protected:
    // A zip holding the script, damaged by the patch, opened below the game folder.
    void ZipScript(const std::string& name, const std::string& text, zippatch::Field field, uint32_t value) {
        const std::filesystem::path zip = mRoot / "scripts.zip";
        ASSERT_TRUE(zippatch::MakeZip(zip, {{name, text}}));
        ASSERT_TRUE(zippatch::Patch(zip, name, field, value));
        Reindex();
        mFolder->OpenArchives();
        mLines.clear();
    }
};

// The loader reads a script and its terminating zero into one int-sized block,
// so a declared size whose + 1 does not fit is refused before any arithmetic on it.
TEST_F(LoaderDamage, DeclaredSizesAtOrPastTheIntLimitAreRefused) {
    const struct { uint32_t size; const char* error; } cases[] = {
        {0x7ffffffeu, "cannot read big.lua: out of memory"},
        {0x7fffffffu, "cannot read big.lua: 2147483647 bytes is more than a script may hold"},
        {0x80000000u, "cannot read big.lua: 2147483648 bytes is more than a script may hold"},
        {0xffffffffu, "cannot read big.lua: 4294967295 bytes is more than a script may hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        ZipScript("big.lua", "bigran = true", zippatch::eUncompressedSize, c.size);
        EXPECT_FALSE(ScriptManager::DoLoad("big.lua"));
        EXPECT_TRUE(Logged("ScriptError", c.error));
        EXPECT_EQ("nil", Run("return tostring(bigran)"));
        const std::string call = Run("local f, e = loadfile('big.lua') return tostring(f) .. ' ' .. e");
        EXPECT_EQ(std::string("nil ") + c.error, call);
    }
}

// A boot script whose data is damaged does not run as an empty or partial
// script: the zip reader names the zip and the member, the loader the script.
TEST_F(LoaderDamage, DamagedBootScriptFailsToLoadWithMessages) {
    const std::string text = "booted = true\nprint('boot ran')\n";
    const struct { zippatch::Field field; uint32_t value; const char* why; } cases[] = {
        {zippatch::eCRC, 0x12345678u, "its CRC does not match"},
        {zippatch::eFirstDataByte, 0xffu, "its data does not inflate"},
        {zippatch::eUncompressedSize, (uint32_t)text.size() + 1, "its data ends after"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ZipScript("_boot.lua", text, c.field, c.value);
        EXPECT_FALSE(ScriptManager::DoLoad("_boot.lua"));
        EXPECT_TRUE(Logged("FileSystem", std::string("FileZip::Read: Damaged member \"_boot.lua\" in scripts.zip (") + c.why));
        EXPECT_TRUE(Logged("ScriptError", "cannot read _boot.lua: 0 of " + std::to_string(c.field == zippatch::eUncompressedSize ? text.size() + 1 : text.size()) + " bytes read"));
        EXPECT_EQ("nil", Run("return tostring(booted)"));
    }
}

}  // namespace
