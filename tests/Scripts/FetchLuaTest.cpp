// scripts/fetch-lua takes its source entries from the machine's apt
// configuration: every "deb" entry of the one-line lists and of the deb822
// files becomes "deb-src", and no host of its own is named. A stand-in apt-get
// records what it was given, so the script runs without a network.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TestFiles.h"
#include "TestTempDir.h"

namespace fs = std::filesystem;

namespace {

// Records the source files named by its options; "source" leaves a Lua orig tarball.
const char* kFakeAptGet = R"(#!/usr/bin/env bash
set -eu
list="" parts=""
while [ $# -gt 0 ]; do
  case "$1" in
    -o) case "$2" in Dir::Etc::SourceList=*) list="${2#*=}";; Dir::Etc::SourceParts=*) parts="${2#*=}";; esac; shift 2;;
    update) { cat "$list"; for f in "$parts"/*; do [ -f "$f" ] && cat "$f"; done; } >"$RECORD"; shift;;
    source) mkdir -p lua-5.1.5/src && touch lua-5.1.5/src/lvm.c && tar -czf lua5.1_5.1.5.orig.tar.gz lua-5.1.5; shift;;
    *) shift;;
  esac
done
)";

class FetchLua : public ::testing::Test {
protected:
    void SetUp() override {
        mRoot = QVTestTempDir("fetch-lua");
        fs::remove_all(mRoot);
        fs::create_directories(mRoot / "project" / "scripts");
        fs::copy_file(fs::path(QV_SOURCE_DIR) / "scripts" / "fetch-lua", mRoot / "project" / "scripts" / "fetch-lua");
        WriteTestFile(mRoot / "bin" / "apt-get", kFakeAptGet);
        fs::permissions(mRoot / "bin" / "apt-get", fs::perms::owner_all);
        WriteTestFile(mRoot / "apt.conf", "Dir::Etc::sourcelist \"" + (mRoot / "etc" / "sources.list").string() + "\";\n"
                                  "Dir::Etc::sourceparts \"" + (mRoot / "etc" / "sources.list.d").string() + "\";\n");
        fs::create_directories(mRoot / "etc" / "sources.list.d");
    }
    void TearDown() override { fs::remove_all(mRoot); }

    int Run() {
        const std::string command = "cd " + mRoot.string() + " && PATH=" + (mRoot / "bin").string() + ":$PATH APT_CONFIG=" +
                                    (mRoot / "apt.conf").string() + " RECORD=" + (mRoot / "record").string() + " " +
                                    (mRoot / "project" / "scripts" / "fetch-lua").string() + " >" + (mRoot / "out").string() +
                                    " 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path mRoot;
};

TEST_F(FetchLua, SourceEntriesComeFromTheMachinesAptConfiguration) {
    WriteTestFile(mRoot / "etc" / "sources.list",
          "# a comment\n"
          "deb [signed-by=/usr/share/keyrings/k.gpg] http://mirror.invalid/debian bookworm main contrib\n"
          "  deb http://mirror.invalid/debian bookworm-updates main\n"
          "deb-src http://already.invalid/debian bookworm main\n");
    WriteTestFile(mRoot / "etc" / "sources.list.d" / "extra.list", "deb http://extra.invalid/debian bookworm main\n");
    WriteTestFile(mRoot / "etc" / "sources.list.d" / "debian.sources",
          "Types: deb\n"
          "# a comment inside\n"
          "URIs: http://mirror822.invalid/debian\n"
          "Suites: bookworm bookworm-updates\n"
          "Components: main\n"
          "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"
          "\n"
          "Types: deb deb-src\n"
          "URIs: http://both.invalid/debian-security\n"
          "Suites: bookworm-security\n"
          "Components: main\n"
          "\n"
          "Types: deb-src\n"
          "URIs: http://onlysrc.invalid/debian\n"
          "Suites: bookworm\n"
          "Components: main\n");
    WriteTestFile(mRoot / "etc" / "sources.list.d" / "other.sources.disabled", "Types: deb\nURIs: http://disabled.invalid/x\n");

    ASSERT_EQ(Run(), 0) << ReadTestFile(mRoot / "out");
    EXPECT_TRUE(fs::exists(mRoot / "project" / ".deps" / "lua-5.1.5" / "src" / "lvm.c"));
    const std::string record = ReadTestFile(mRoot / "record");
    const struct { const char* text; bool present; } expect[] = {
        {"deb-src [signed-by=/usr/share/keyrings/k.gpg] http://mirror.invalid/debian bookworm main contrib\n", true},
        {"deb-src http://mirror.invalid/debian bookworm-updates main\n", true},
        {"deb-src http://extra.invalid/debian bookworm main\n", true},
        {"Types: deb-src\n# a comment inside\nURIs: http://mirror822.invalid/debian\nSuites: bookworm bookworm-updates\n"
         "Components: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n", true},
        {"Types: deb-src\nURIs: http://both.invalid/debian-security\n", true},
        {"already.invalid", false},      // already a source entry: not doubled
        {"onlysrc.invalid", false},
        {"disabled.invalid", false},     // apt reads only .list and .sources files
        {"debian.org", false},           // the script names no host of its own
        {"deb http", false},
        {"Types: deb\n", false},
    };
    for (const auto& e : expect) EXPECT_EQ(record.find(e.text) != std::string::npos, e.present) << e.text << "\n" << record;
}

TEST_F(FetchLua, AMachineWithoutDebEntriesIsAnError) {
    WriteTestFile(mRoot / "etc" / "sources.list", "# nothing\ndeb-src http://only.invalid/debian bookworm main\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(ReadTestFile(mRoot / "out").find("fetch-lua: no deb entries in this machine's apt sources"), std::string::npos)
        << ReadTestFile(mRoot / "out");
    EXPECT_FALSE(fs::exists(mRoot / "record"));
}

}  // namespace
