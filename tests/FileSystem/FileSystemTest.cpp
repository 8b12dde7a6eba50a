// Device folders and the file-system front: search order, lookups, writes
// confined to their folder, permissions, the C-style functions.
#include "FsFixture.h"

#include <sys/stat.h>

#include <cstdio>
#include <random>
#include <thread>

#include "FileSystem/DummyFile.h"
#include "FileSystem/FileInterface_MemBuffer.h"
#include "FileSystem/FileiPhone.h"
#include "FileSystem/QVFileFunctions.h"
#include "ObjectModel/MetaClassDescription.h"

using namespace qvtest;
namespace fs = std::filesystem;

namespace {

class FileSystemTest : public FsTest {
protected:
    std::string ReadResource(const String& name) {
        FileInterface* f = mFileSys->OpenFile(name, eFileMode_Read, eFileType_Ordinary);
        if (!f) return "<none>";
        const auto bytes = ReadAll(f, 4096);
        mFileSys->CloseFile(f);
        return std::string(bytes.begin(), bytes.end());
    }
    void Text(const fs::path& p, const std::string& s) { WriteFile(p, std::vector<char>(s.begin(), s.end())); }
    void Archive(const fs::path& out, const std::string& member, const std::string& text) {
        const fs::path loose = mRoot / "loose" / member;
        Text(loose, text);
        ASSERT_EQ(RunCommand("python3 " + Tool("make_qvarch.py") + " " + out.string() + " --version 8 --mode 2 " + member + "=" +
                             loose.string()),
                  0);
    }
};

TEST_F(FileSystemTest, SearchOrderUserThenGameFilesThenArchivesAndSubFolders) {
    Text(Game() / "Shared.txt", "game");
    Text(Game() / "loose.txt", "game");
    Text(Game() / "m" / "deep.txt", "folder m");
    Archive(Game() / "B.qvarch", "deep.txt", "archive B");
    Archive(Game() / "a.qvarch", "deep.txt", "archive a");
    Archive(Game() / "a2.qvarch", "shared.txt", "archive a2");
    Text(mRoot / "user" / "shared.txt", "user");
    DirectoryiPhone* game = AddFolder(Game(), true, eFileType_ROM);
    mFileSys->SetHomeDirectory(FileSysBase::eHome_GameData, game);
    game->OpenArchives();
    DirectoryiPhone* user = AddFolder(mRoot / "user", true, eFileType_Flash, false);
    mFileSys->SetHomeDirectory(FileSysBase::eHome_User, user);

    std::vector<String> order;
    for (const FileSys_Directory* d : game->GetSubDirectoryList()) order.push_back(d->GetPath().FileName().empty() ? d->GetPath() : d->GetPath().FileName());
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], "a.qvarch");
    EXPECT_EQ(order[1], "a2.qvarch");
    EXPECT_EQ(order[2], "B.qvarch");
    EXPECT_EQ(order[3], (Game() / "m").string() + "/");

    // A second pass opens nothing twice.
    game->OpenArchives();
    EXPECT_EQ(game->GetSubDirectoryList().size(), 4u);

    struct { const char* name; const char* expect; } lookups[] = {
        {"SHARED.TXT", "user"}, {"Loose.Txt", "game"}, {"deep.txt", "archive a"}, {"missing.txt", "<none>"},
    };
    for (const auto& l : lookups) EXPECT_EQ(ReadResource(l.name), l.expect) << l.name;
    // The directory that answered is now the working directory.
    EXPECT_TRUE(mFileSys->GetWorkingDirectory().EndsWith("a.qvarch\\"));

    // Only archive members open with flags 6.
    FileInterface* member = mFileSys->OpenFile("deep.txt", eFileMode_Read, eFileType_ROM | eFileType_Flash);
    ASSERT_NE(member, nullptr);
    EXPECT_TRUE(member->IsQVArchFile());
    mFileSys->CloseFile(member);
    EXPECT_EQ(mFileSys->OpenFile("loose.txt", eFileMode_Read, eFileType_ROM | eFileType_Flash), nullptr);
    EXPECT_FALSE(mFileSys->ExistResource(""));

    // Disabling archive a hands its names to the next one.
    game->Disable(true, true, "A.QVARCH");
    EXPECT_EQ(ReadResource("deep.txt"), "archive B");
    game->Disable(false, true, "");
    EXPECT_EQ(ReadResource("deep.txt"), "archive a");
}

// A resource name's folder part, with either separator, does not hide the file:
// folders, archives and zips know bare names, and the name reads like its bare name.
TEST_F(FileSystemTest, ResourceNamesWithEitherSeparatorReadLikeTheirBareName) {
    Text(Game() / "Sub" / "File.TXT", "in folder");
    Archive(Game() / "a.qvarch", "deep.txt", "in archive");
    AddFolder(Game(), true, eFileType_ROM)->OpenArchives();
    const struct { const char* name; const char* text; } cases[] = {
        {"file.txt", "in folder"},      {"sub/file.txt", "in folder"},  {"sub\\file.txt", "in folder"},
        {"SUB\\FILE.TXT", "in folder"}, {"x\\y/file.txt", "in folder"}, {"deep.txt", "in archive"},
        {"sub/deep.txt", "in archive"}, {"sub\\deep.txt", "in archive"}, {"sub\\", "<none>"},
        {"sub\\missing.txt", "<none>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadResource(c.name), c.text) << c.name;
        EXPECT_EQ(mFileSys->ExistResource(c.name), std::string(c.text) != "<none>") << c.name;
    }
}

TEST_F(FileSystemTest, FoldersFoundWithEitherSlashAndAnyCase) {
    Text(Game() / "Sub" / "File.TXT", "x");
    Text(Game() / ".hidden" / "secret.txt", "x");
    DirectoryiPhone* game = AddFolder(Game(), true, eFileType_ROM);
    String mixed = (Game() / "SUB").string() + "\\";
    EXPECT_NE(mFileSys->FindDirectory(mixed), nullptr);
    EXPECT_TRUE(mFileSys->ExistResource("file.txt"));
    EXPECT_FALSE(mFileSys->ExistResource("secret.txt"));
    EXPECT_FALSE(game->ExistFile("sub/file.txt"));
    EXPECT_EQ(ReadResource("FILE.txt"), "x");
    EXPECT_EQ(mFileSys->GetWorkingDirectory(), (Game() / "Sub").string() + "/");
    for (const FileSys_Directory* d : game->GetSubDirectoryList()) EXPECT_EQ(d->GetPath().find('\\'), String::npos);
}

TEST_F(FileSystemTest, WritesLandOnceInsideTheirFolder) {
    DirectoryiPhone* game = AddFolder(Game(), false, eFileType_ROM);
    DirectoryiPhone* user = AddFolder(mRoot / "user", true, eFileType_Flash, false);
    mFileSys->SetHomeDirectory(FileSysBase::eHome_GameData, game);
    mFileSys->SetHomeDirectory(FileSysBase::eHome_User, user);

    // A full path into the user folder, as the preference and save writers pass it.
    const String full = user->GetDirectoryName() + "prefs.prop";
    FileInterface* f = mFileSys->OpenFile(full, eFileMode_Write, eFileType_Ordinary);
    ASSERT_NE(f, nullptr);
    f->Write("abc", 3);
    EXPECT_EQ(f->FileSize(), 3);  // buffered bytes count
    mFileSys->CloseFile(f);
    EXPECT_TRUE(fs::exists(mRoot / "user" / "prefs.prop"));
    EXPECT_EQ(ReadResource("prefs.prop"), "abc");

    // A folder nobody knows: the game-data home instead.
    f = mFileSys->OpenFile("/nowhere/at/all/other.txt", eFileMode_Write, eFileType_Ordinary);
    EXPECT_EQ(f, nullptr);  // absolute and outside the game folder: refused
    f = mFileSys->OpenFile("notes.txt", eFileMode_Write, eFileType_Ordinary);
    ASSERT_NE(f, nullptr);
    mFileSys->CloseFile(f);
    EXPECT_TRUE(fs::exists(Game() / "notes.txt"));

    ConsoleCapture log;
    const String escapes[] = {"../escape.txt", "a/../../escape.txt", "/tmp/escape.txt", String("nul\0.txt", 8)};
    for (const String& name : escapes) {
        EXPECT_EQ(user->OpenFile(name, eFileMode_Write), nullptr) << name;
        EXPECT_EQ(user->CreateSubDirectory(name), nullptr) << name;
        user->FileCopy("prefs.prop", name);
        user->DeleteFile(name);
    }
    EXPECT_FALSE(fs::exists(mRoot / "escape.txt"));
    EXPECT_TRUE(log.Contains("Refusing a name outside"));

    user->FileCopy("prefs.prop", "copy.prop");
    EXPECT_TRUE(user->ExistFile("COPY.PROP"));
    user->DeleteFile("copy.prop");
    EXPECT_FALSE(user->ExistFile("copy.prop"));
    user->DeleteFile("copy.prop");
    EXPECT_TRUE(log.Contains("Unable to delete file: "));
}

TEST_F(FileSystemTest, ChmodKeepsTheOwnerReadBit) {
    DirectoryiPhone* user = AddFolder(mRoot / "user", true, eFileType_Flash, false);
    Text(mRoot / "user" / "prefs.prop", "p");
    user->Init((mRoot / "user").string(), false, eFileType_Flash);
    struct { int mode; unsigned bits; int access; } cases[] = {{1, 0600, 3}, {2, 0400, 2}, {3, 0600, 3}, {0, 0400, 2}};
    for (const auto& c : cases) {
        mFileSys->Chmod("prefs.prop", c.mode);
        struct stat st;
        ASSERT_EQ(stat((mRoot / "user" / "prefs.prop").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.bits) << c.mode;
        if (geteuid() != 0) {
            EXPECT_EQ(mFileSys->GetAccessMode("prefs.prop"), c.access);
        }
    }
}

// ReplaceFile moves a finished file over another in one step: the target takes
// the new bytes and keeps its access bits, the index follows, names outside the
// folder are refused, and directories that cannot replace say so.
TEST_F(FileSystemTest, ReplaceFileMovesAFileOverAnotherInOneStep) {
    DirectoryiPhone* user = AddFolder(mRoot / "user", true, eFileType_Flash, false);
    Text(mRoot / "user" / "prefs.prop", "old");
    Text(mRoot / "user" / "prefs.prop.tmp", "new");
    user->Init((mRoot / "user").string(), false, eFileType_Flash);
    ASSERT_EQ(chmod((mRoot / "user" / "prefs.prop").c_str(), 0600), 0);

    EXPECT_TRUE(user->ReplaceFile("prefs.prop.tmp", "prefs.prop"));
    EXPECT_EQ(ReadResource("prefs.prop"), "new");
    EXPECT_FALSE(fs::exists(mRoot / "user" / "prefs.prop.tmp"));
    EXPECT_FALSE(user->ExistFile("prefs.prop.tmp"));
    struct stat st;
    ASSERT_EQ(stat((mRoot / "user" / "prefs.prop").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A target that did not exist yet becomes known to the folder.
    EXPECT_TRUE(user->ReplaceFile("prefs.prop", "prefs.prop.kept"));
    EXPECT_TRUE(user->ExistFile("prefs.prop.kept"));
    EXPECT_FALSE(user->ExistFile("prefs.prop"));

    ConsoleCapture log;
    const struct { const char* source; const char* target; const char* message; } refused[] = {
        {"missing.prop", "prefs.prop", "DirectoryiPhone::ReplaceFile: Unable to replace "},
        {"prefs.prop.kept", "../escape.prop", "DirectoryiPhone::ReplaceFile: Refusing a name outside"},
        {"/etc/hostname", "prefs.prop", "DirectoryiPhone::ReplaceFile: Refusing a name outside"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(user->ReplaceFile(c.source, c.target)) << c.source;
        EXPECT_TRUE(log.Contains(c.message)) << c.source;
    }
    EXPECT_FALSE(fs::exists(mRoot / "escape.prop"));
    EXPECT_TRUE(fs::exists(mRoot / "user" / "prefs.prop.kept"));
    QVArchive archive;
    EXPECT_FALSE(archive.ReplaceFile("a", "b"));   // read-only directories
}

// Writes of every size land in order, whichever way each one takes to the
// descriptor, and the position the file reports follows them.
TEST_F(FileSystemTest, DeviceWritesOfAnySizeLandInOrder) {
    DirectoryiPhone* user = AddFolder(mRoot / "user", true, eFileType_Flash, false);
    const int big = FileiPhone::kDirectWriteBytes;
    const struct { int mode; std::vector<int> sizes; } cases[] = {
        {eFileMode_Write, {3, big + 5, 7}},
        {eFileMode_Write, {big * 20 + 1, big, 1}},
        {eFileMode_Write, {big - 1, 1, big - 1}},
        {eFileMode_Append, {5, big * 3, 2}},
    };
    int round = 0;
    for (const auto& c : cases) {
        const fs::path path = mRoot / "user" / "sizes.bin";
        Text(path, "head");
        std::vector<char> expected;
        if (c.mode == eFileMode_Append) expected = {'h', 'e', 'a', 'd'};
        FileInterface* f = user->OpenFile("sizes.bin", c.mode);
        ASSERT_NE(f, nullptr);
        for (int n : c.sizes) {
            const std::vector<char> piece = RandomBytes((size_t)n, (unsigned)(++round));
            EXPECT_EQ(f->Write(piece.data(), n), n) << n;
            expected.insert(expected.end(), piece.begin(), piece.end());
            EXPECT_EQ(f->Tell(), (int)expected.size()) << n;
        }
        EXPECT_EQ(f->FileSize(), (int64_t)expected.size());
        user->CloseFile(f);
        EXPECT_EQ(ReadFile(path), expected) << c.sizes.front();
    }
}

// CloseAndReplaceFile does what closing and ReplaceFile do, syncing the file
// through the descriptor that wrote it; a file the folder did not open is
// closed and replaced by name. Either way the file is closed.
TEST_F(FileSystemTest, CloseAndReplaceFileReplacesThroughTheOpenFile) {
    DirectoryiPhone* user = AddFolder(mRoot / "user", true, eFileType_Flash, false);
    const fs::path target = mRoot / "user" / "slot.save";
    const std::vector<char> bytes = RandomBytes(FileiPhone::kDirectWriteBytes * 3 + 11, 7);
    for (const mode_t mode : {0600u, 0640u}) {
        Text(target, "old");
        ASSERT_EQ(chmod(target.c_str(), mode), 0);
        FileInterface* f = user->OpenFile("slot.save.tmp", eFileMode_Write);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->Write(bytes.data(), (int)bytes.size()), (int)bytes.size());
        f->Write("!", 1);   // still in the stream's buffer
        EXPECT_TRUE(user->CloseAndReplaceFile(f, "slot.save.tmp", "slot.save"));
        std::vector<char> expected = bytes;
        expected.push_back('!');
        EXPECT_EQ(ReadFile(target), expected);
        EXPECT_FALSE(fs::exists(mRoot / "user" / "slot.save.tmp"));
        EXPECT_FALSE(user->ExistFile("slot.save.tmp"));
        EXPECT_TRUE(user->ExistFile("slot.save"));
        struct stat st;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode);
    }

    // A file of some other kind: closed, then the source replaces by name.
    Text(mRoot / "user" / "slot.save.tmp", "by name");
    EXPECT_TRUE(user->CloseAndReplaceFile(new DummyFile, "slot.save.tmp", "slot.save"));
    EXPECT_EQ(ReadResource("slot.save"), "by name");

    // Failures keep the target; the message is ReplaceFile's.
    ConsoleCapture log;
    fs::create_directories(mRoot / "user" / "folder" / "inside");
    const struct { const char* source; const char* target; const char* message; } failing[] = {
        {"slot.save.tmp", "folder", "DirectoryiPhone::ReplaceFile: Unable to replace "},
        {"slot.save.tmp", "../escape.save", "DirectoryiPhone::ReplaceFile: Refusing a name outside"},
    };
    for (const auto& c : failing) {
        FileInterface* f = user->OpenFile(c.source, eFileMode_Write);
        ASSERT_NE(f, nullptr);
        f->Write("new", 3);
        EXPECT_FALSE(user->CloseAndReplaceFile(f, c.source, c.target)) << c.target;
        EXPECT_TRUE(log.Contains(c.message)) << c.target;
    }
    EXPECT_TRUE(fs::is_directory(mRoot / "user" / "folder" / "inside"));
    EXPECT_FALSE(fs::exists(mRoot / "escape.save"));
    EXPECT_EQ(ReadResource("slot.save"), "by name");
}

TEST_F(FileSystemTest, CreateDirMakesMissingLevels) {
    DirectoryiPhone* game = AddFolder(Game(), true, eFileType_ROM);
    Ptr<FileSys_Directory> made = mFileSys->CreateDir(game->GetDirectoryName() + "saves/slot1/");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(fs::is_directory(Game() / "saves" / "slot1"));
    EXPECT_EQ(made->GetDirectoryName(), (Game() / "saves" / "slot1").string() + "/");
    EXPECT_EQ(made->GetFileType(), eFileType_ROM);
    EXPECT_EQ(mFileSys->CreateDir("/not/known/"), nullptr);
}

// The working directory is the file system's: opening folders with their
// sub-folders and archives, making sub-folders, changing to one and finding a
// file below one never move the process's, and a folder that is gone is not
// changed to.
TEST_F(FileSystemTest, TheProcessWorkingDirectoryNeverChanges) {
    const fs::path before = fs::current_path();
    Text(Game() / "m" / "deep.txt", "folder m");
    Archive(Game() / "a.qvarch", "packed.txt", "archive a");
    DirectoryiPhone* game = AddFolder(Game(), true, eFileType_ROM);
    game->OpenArchives();
    DirectoryiPhone* user = AddFolder(mRoot / "user", true, eFileType_Flash, false);
    Ptr<FileSys_Directory> sub = user->CreateSubDirectory("sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_EQ(ReadResource("deep.txt"), "folder m");
    EXPECT_EQ(mFileSys->GetWorkingDirectory(), (Game() / "m").string() + "/");
    ASSERT_TRUE(mFileSys->ChangeDir(sub));
    EXPECT_EQ(mFileSys->GetWorkingDirectoryPtr(), sub);
    EXPECT_EQ(fs::current_path(), before);
    fs::remove_all(mRoot / "user" / "sub");
    EXPECT_FALSE(mFileSys->ChangeDir(sub));
    EXPECT_EQ(fs::current_path(), before);
}

TEST_F(FileSystemTest, EachThreadHasItsOwnWorkingDirectory) {
    DirectoryiPhone* game = AddFolder(Game(), true, eFileType_ROM);
    DirectoryiPhone* user = AddFolder(mRoot / "user", true, eFileType_Flash, false);
    ASSERT_TRUE(mFileSys->ChangeDir(game));
    Ptr<FileSys_Directory> seenFirst, seenAfter;
    std::thread other([&] {
        seenFirst = mFileSys->GetWorkingDirectoryPtr();
        mFileSys->SetWorkingDirectory(user);
        seenAfter = mFileSys->GetWorkingDirectoryPtr();
    });
    other.join();
    EXPECT_EQ(seenFirst, nullptr);
    EXPECT_EQ(seenAfter.get(), user);
    EXPECT_EQ(mFileSys->GetWorkingDirectoryPtr().get(), game);
}

TEST_F(FileSystemTest, CStyleFunctions) {
    Text(Game() / "data.bin", "0123456789abcdef");
    DirectoryiPhone* game = AddFolder(Game(), true, eFileType_ROM);
    mFileSys->SetHomeDirectory(FileSysBase::eHome_GameData, game);
    FileInterface* f = qv_fopen("some/folder/DATA.bin", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->IsRead());
    char buf[16];
    EXPECT_EQ(qv_fread(buf, 4, 3, f), 12u);
    EXPECT_EQ(std::string(buf, 12), "0123456789ab");
    EXPECT_EQ(qv_fseek(f, 2, eSeek_Begin), 0);
    EXPECT_EQ(qv_ftell(f), 2);
    EXPECT_EQ(qv_fclose(f), 0);
    EXPECT_EQ(qv_fopen("data.bin", "x"), nullptr);
    f = qv_fopen((game->GetDirectoryName() + "out.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->IsWrite());
    EXPECT_EQ(qv_fwrite("xy", 1, 2, f), 2u);
    qv_fclose(f);
    EXPECT_EQ(ReadFile(Game() / "out.bin").size(), 2u);
}

// A device file read reads as the C library reads the same file: any mix of
// seeks (from each end, before the start, past the end) and reads of every
// size, within the buffer, across it and larger than it.
TEST_F(FileSystemTest, DeviceFileReadsAsTheCLibraryReads) {
    const fs::path path = Game() / "mixed.bin";
    const std::vector<char> bytes = RandomBytes(3 * 8192 + 123, 7);
    WriteFile(path, bytes);
    FileiPhone file;
    ASSERT_TRUE(file.Open(path.string(), eFileMode_Read, eFileType_Ordinary));
    FILE* c = fopen(path.string().c_str(), "r");
    ASSERT_NE(c, nullptr);
    const int size = (int)bytes.size();
    EXPECT_EQ(file.FileSize(), size);
    const int counts[] = {0, 1, 100, 4095, 8191, 8192, 8193, 20000, size, size + 10};
    const int offsets[] = {0, 1, -1, 5000, -5000, 8192, size, size + 7, -(size + 1)};
    std::mt19937 rng(11);
    std::vector<char> mine(size + 16), theirs(size + 16);
    for (int step = 0; step < 2000; ++step) {
        if (rng() % 3 == 0) {
            const int offset = offsets[rng() % std::size(offsets)];
            const int whence = int(rng() % 3);   // the C library's own values
            fseek(c, offset, whence);
            ASSERT_EQ(file.Seek(offset, whence), (int)ftell(c)) << step << " seek " << offset << " from " << whence;
        } else {
            const int count = counts[rng() % std::size(counts)];
            const int want = (int)fread(theirs.data(), 1, (size_t)count, c);
            ASSERT_EQ(file.Read(mine.data(), count), want) << step << " read " << count;
            ASSERT_EQ(std::memcmp(mine.data(), theirs.data(), (size_t)want), 0) << step;
        }
        ASSERT_EQ(file.Tell(), (int)ftell(c)) << step;
    }
    fclose(c);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(file.Read(mine.data(), 10), 0);
    EXPECT_FALSE(file.Open((Game() / "missing.bin").string(), eFileMode_Read, eFileType_Ordinary));
}

TEST_F(FileSystemTest, HomesAndShutdown) {
    DirectoryiPhone* game = AddFolder(Game(), true, eFileType_ROM);
    ConsoleCapture log;
    mFileSys->SetHomeDirectory(FileSysBase::eHome_GameData, game);
    EXPECT_TRUE(log.Contains("Game Data directory is: " + game->GetDirectoryName()));
    EXPECT_TRUE(mFileSys->GoHome(FileSysBase::eHome_GameData));
    EXPECT_FALSE(mFileSys->GoHome(FileSysBase::eHome_Tool));
    mFileSys->Shutdown();
    EXPECT_FALSE(mFileSys->GoHome(FileSysBase::eHome_GameData));
    EXPECT_EQ(mFileSys->GetWorkingDirectoryPtr(), nullptr);
    String withDrive = "c:/x.txt", withBackslash = "a\\b.txt;c", plain = "nothing.txt";
    EXPECT_TRUE(mFileSys->CompleteFileName(withDrive));
    EXPECT_TRUE(mFileSys->CompleteFileName(withBackslash));
    EXPECT_FALSE(mFileSys->CompleteFileName(plain));
}

TEST_F(FileSystemTest, ResourceNamesByMaskAndByType) {
    Text(Game() / "A.prop", "1");
    Text(Game() / "sub" / "b.PROP", "2");
    Text(Game() / "c.lua", "3");
    Archive(Game() / "x.qvarch", "d.prop", "4");
    DirectoryiPhone* game = AddFolder(Game(), true, eFileType_ROM);
    game->OpenArchives();
    std::set<String> names;
    MetaClassDescription props;
    props.mpExt = "prop";
    mFileSys->GetResourceNames(names, &props);
    EXPECT_EQ(names, (std::set<String>{"a.prop", "b.prop", "d.prop"}));
    names.clear();
    mFileSys->GetResourceNames(names, static_cast<const MetaClassDescription*>(nullptr));
    EXPECT_TRUE(names.empty());
    std::map<String, String> where;
    game->GetResourceNames(where, StringMask("*.lua"));
    EXPECT_EQ(where["c.lua"], game->GetDirectoryName() + "c.lua");
}

TEST(MemBufferAndDummy, WindowsAndCounting) {
    char mem[10] = "abcdefghi";
    FileInterface_MemBuffer w;
    w.SetBuffer(mem, 9, 100, false);
    char out[20] = {};
    w.Seek(95, eSeek_Begin);
    EXPECT_EQ(w.Read(out, 4), 0);
    w.Seek(105, eSeek_Begin);
    EXPECT_EQ(w.Read(out, 20), 4);
    EXPECT_EQ(std::string(out, 4), "fghi");
    EXPECT_EQ(w.Write("zz", 2), 0);
    w.SetBuffer(mem, 9, 100, true);
    w.Seek(100, eSeek_Begin);
    EXPECT_EQ(w.Write("zz", 2), 2);
    EXPECT_EQ(mem[0], 'z');
    DummyFile d;
    d.Write(nullptr, 13);
    d.Write(nullptr, 7);
    EXPECT_EQ(d.Tell(), 20);
}

}  // namespace
