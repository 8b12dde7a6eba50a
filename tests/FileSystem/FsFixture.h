// Shared test fixture: a fresh temporary folder tree, a file system with a
// game folder in its search list, and helpers to write files and run the
// Python fixture generators.
#pragma once

#include "ConsoleCapture.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "FileSystem/DirectoryiPhone.h"
#include "FileSystem/FileSysBase.h"
#include "FileSystem/QVArchive.h"
#include "Foundation/ConsoleBase.h"

namespace qvtest {

inline std::vector<char> RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<char> v(n);
    for (char& c : v) c = (char)(rng() & 0xff);
    return v;
}

// Compressible but not trivial: words from a small vocabulary.
inline std::vector<char> TextBytes(size_t n, unsigned seed) {
    static const char* kWords[] = {"scene ", "agent ", "chore ", "dialog ", "light ", "mesh ", "node\n", "prop "};
    std::mt19937 rng(seed);
    std::vector<char> v;
    while (v.size() < n) {
        const char* w = kWords[rng() % 8];
        v.insert(v.end(), w, w + std::strlen(w));
    }
    v.resize(n);
    return v;
}

inline void WriteFile(const std::filesystem::path& p, const std::vector<char>& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(bytes.data(), (std::streamsize)bytes.size());
}

inline std::vector<char> ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline int RunCommand(const std::string& command) { return std::system(command.c_str()); }

inline std::string Tool(const char* name) { return std::string(QV_SOURCE_DIR) + "/tools/" + name; }

// Reads a whole open file in pieces of the given size.
inline std::vector<char> ReadAll(FileInterface* f, int piece) {
    std::vector<char> out, buf((size_t)piece);
    for (int n; (n = f->Read(buf.data(), piece)) > 0;) out.insert(out.end(), buf.begin(), buf.begin() + n);
    return out;
}

class FsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ConsoleBase::Get().SetEchoToStdErr(std::getenv("QV_TEST_ECHO") != nullptr);
        mRoot = std::filesystem::temp_directory_path() /
                ("qvfs_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot / "game");
        mFileSys = new FileSysBase;
    }
    void TearDown() override {
        QVArchive::Shutdown();
        for (FileSys_Directory* d : mOwned) delete d;
        delete mFileSys;
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(mRoot);
    }
    // A device folder on the search list (front or back), owned by the fixture.
    DirectoryiPhone* AddFolder(const std::filesystem::path& p, bool front, FileFlags flags, bool tree = true) {
        std::filesystem::create_directories(p);
        DirectoryiPhone* d = new DirectoryiPhone;
        d->Init(p.string(), tree, flags);
        mFileSys->AddDirectory(d, front);
        mOwned.push_back(d);
        return d;
    }
    std::filesystem::path Game() const { return mRoot / "game"; }

    std::filesystem::path mRoot;
    FileSysBase* mFileSys = nullptr;
    std::vector<FileSys_Directory*> mOwned;
};

}  // namespace qvtest
