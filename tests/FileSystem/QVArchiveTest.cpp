// Engine archives: every format version and mode from an independent Python
// writer, the chunk cache and the kept chunks, reads spread over several job
// workers, reads that must not hang, damaged archives, member bounds, name
// completion and listings against a plain scan, the engine's writer and
// rewrites, and global parents.
#include "FsFixture.h"

#include <condition_variable>
#include <fstream>
#include <numeric>
#include <thread>

#include "FileSystem/FileSystemServices.h"
#include "FileSystem/QVArchiveBuilder.h"
#include "Foundation/JobManager_Async.h"
#include "Foundation/SymbolTable.h"
#include "ScopedValue.h"

using namespace qvtest;
namespace fs = std::filesystem;

namespace {

class QVArchiveTest : public FsTest {
protected:
    // Runs the Python oracle; files are (name, bytes) written to loose files first.
    fs::path MakeArchive(const std::string& name, const std::string& options,
                         const std::vector<std::pair<std::string, std::vector<char>>>& files) {
        std::string args;
        int i = 0;
        for (const auto& [member, bytes] : files) {
            const fs::path loose = mRoot / "loose" / std::to_string(i++);
            WriteFile(loose, bytes);
            args += " " + member + "=" + loose.string();
        }
        const fs::path out = Game() / name;
        EXPECT_EQ(RunCommand("python3 " + Tool("make_qvarch.py") + " " + out.string() + " " + options + args), 0);
        return out;
    }
    // The game folder on the search list, then the archive opened through it.
    QVArchive* Open(const fs::path& archive) {
        if (!mGame) mGame = AddFolder(Game(), true, eFileType_ROM, false);
        else mGame->Init(Game().string(), false, eFileType_ROM);
        QVArchive* a = new QVArchive;
        a->SetFileType(eFileType_ROM);
        a->InitAchive(archive.string());
        mArchives.emplace_back(a);
        return a;
    }
    std::vector<char> Member(QVArchive* a, const char* name, int piece) {
        FileInterface* f = a->OpenFile(name, eFileMode_Read);
        if (!f) return {};
        std::vector<char> bytes = ReadAll(f, piece);
        a->CloseFile(f);
        return bytes;
    }
    void TearDown() override {
        mArchives.clear();
        FsTest::TearDown();
    }

    DirectoryiPhone* mGame = nullptr;
    std::vector<std::unique_ptr<QVArchive>> mArchives;
};

const auto kText = TextBytes(150000, 1);
const auto kNoise = RandomBytes(140000, 2);
const auto kSmall = TextBytes(100, 3);

TEST_F(QVArchiveTest, ReadsEveryVersionAndModeEncipheredOrNot) {
    struct Case { int version, mode; bool enc; };
    std::vector<Case> cases;
    for (int v = 1; v <= 8; ++v)
        for (int mode : {1, 2})
            for (bool enc : {false, true})
                if (mode == 1 || v >= 3) cases.push_back({v, mode, enc});
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + " mode " + std::to_string(c.mode) + (c.enc ? " enciphered" : ""));
        const std::string name = "v" + std::to_string(n++) + ".qvarch";
        std::string opts = "--version " + std::to_string(c.version) + " --mode " + std::to_string(c.mode) + (c.enc ? " --enc" : "");
        if (c.version == 8) opts += " --symbols";
        QVArchive* a = Open(MakeArchive(name, opts, {{"text.txt", kText}, {"noise.bin", kNoise}, {"small.lua", kSmall}}));
        EXPECT_EQ(a->GetVersion(), c.version);
        EXPECT_EQ(a->GetStorageMode(), c.mode);
        EXPECT_EQ(a->IsEnciphered(), c.enc);
        ASSERT_EQ(a->GetFiles().size(), 3u);
        EXPECT_EQ(Member(a, "text.txt", 4096), kText);
        EXPECT_EQ(Member(a, "NOISE.BIN", 1 << 20), kNoise);
        EXPECT_EQ(Member(a, "small.lua", 7), kSmall);
        EXPECT_EQ(a->GetSymbolTable() != nullptr, c.version == 8);
        if (c.mode == 2) {
            EXPECT_EQ(a->GetChunkSizeKB(), 64);
            // The noise chunk does not deflate, so it is stored whole and copied.
            EXPECT_EQ(a->GetChunkSizes()[3], 65536);
        }
    }
}

TEST_F(QVArchiveTest, SmallChunksAndRandomReadsMatchTheStream) {
    QVArchive* a = Open(MakeArchive("c.qvarch", "--version 7 --mode 2 --enc --chunk 4", {{"text.txt", kText}, {"noise.bin", kNoise}}));
    ASSERT_EQ(a->GetChunkSizeKB(), 4);
    FileInterface* f = a->OpenFile("noise.bin", eFileMode_Read);
    ASSERT_NE(f, nullptr);
    std::mt19937 rng(7);
    for (int i = 0; i < 300; ++i) {
        const int at = (int)(rng() % kNoise.size()), len = (int)(rng() % 20000);
        std::vector<char> got((size_t)len);
        f->Seek(at, eSeek_Begin);
        const int n = f->Read(got.data(), len);
        ASSERT_EQ(n, std::min(len, (int)kNoise.size() - at));
        ASSERT_TRUE(std::equal(got.begin(), got.begin() + n, kNoise.begin() + at)) << at << "+" << len;
    }
    a->CloseFile(f);
}

TEST_F(QVArchiveTest, ThirteenByteTableDeciphersOnlyItsFirstEightBytes) {
    // {1 directory "x", 0 files}: 4 + 4 + 1 + 4 bytes.
    QVArchive* a = Open(MakeArchive("t.qvarch", "--version 4 --mode 1 --enc --dir x", {}));
    EXPECT_TRUE(a->IsOpen());
    EXPECT_TRUE(a->GetFiles().empty());
    ASSERT_EQ(a->GetDirectoryNames().size(), 1u);
    EXPECT_EQ(*a->GetDirectoryNames().begin(), "x");
}

TEST_F(QVArchiveTest, DuplicateNamesKeepTableOrderAndOpenTheNearest) {
    const auto first = TextBytes(1000, 10), second = TextBytes(900, 11), middle = TextBytes(5000, 12);
    QVArchive* a = Open(MakeArchive("d.qvarch", "--version 8 --mode 1", {{"dup.txt", first}, {"mid.txt", middle}, {"dup.txt", second}}));
    ASSERT_EQ(a->GetFiles().count("dup.txt"), 2u);
    EXPECT_EQ(a->GetFiles().find("dup.txt")->second.mOffset, 0);
    EXPECT_EQ(Member(a, "dup.txt", 4096), first);
    Member(a, "mid.txt", 100000);  // leaves the file at the second copy
    EXPECT_EQ(Member(a, "dup.txt", 4096), second);
    std::vector<String> listed;
    for (String s = a->FindFirst(StringMask("dup*")); !s.empty(); s = a->FindNext(StringMask("dup*"))) listed.push_back(s);
    EXPECT_EQ(listed.size(), 2u);
}

TEST_F(QVArchiveTest, ChunkCacheKeepsOnlyPartlyReadChunks) {
    QVArchive* a = Open(MakeArchive("k.qvarch", "--version 8 --mode 2", {{"big.txt", TextBytes(640 * 1024, 4)}}));
    FileInterface* f = a->OpenFile("big.txt", eFileMode_Read);
    ASSERT_NE(f, nullptr);
    char buf[200];
    const int C = 65536;
    f->Seek(10, eSeek_Begin);
    f->Read(buf, 100);
    f->Read(buf, 100);
    EXPECT_EQ(a->GetCachedChunks(), std::vector<int>({0}));

    std::vector<char> three(3 * C);
    f->Seek(C, eSeek_Begin);
    EXPECT_EQ(f->Read(three.data(), 3 * C), 3 * C);
    EXPECT_EQ(a->GetCachedChunks(), std::vector<int>({0}));

    std::vector<char> span(3 * C);
    f->Seek(2 * C + 100, eSeek_Begin);
    f->Read(span.data(), 3 * C);  // middle of chunk 2 to middle of chunk 5
    EXPECT_EQ(a->GetCachedChunks(), std::vector<int>({0, 2, 5}));

    for (int chunk = 0; chunk < 9; ++chunk) {
        f->Seek(chunk * C + 7, eSeek_Begin);
        f->Read(buf, 100);
    }
    // Nine partly read chunks: the least recently used one (0) was recycled.
    const auto cached = a->GetCachedChunks();
    EXPECT_EQ(cached.size(), 8u);
    EXPECT_EQ(std::count(cached.begin(), cached.end(), 0), 0);
    a->CloseFile(f);
}

TEST_F(QVArchiveTest, LargeSingleReadsAndSmallSequentialReadsComplete) {
    const auto noise = RandomBytes(3 << 20, 5), text = TextBytes(5 << 20, 6);
    for (const char* opts : {"--version 8 --mode 2", "--version 8 --mode 2 --enc"}) {
        SCOPED_TRACE(opts);
        QVArchive* a = Open(MakeArchive(std::string("l") + std::to_string(mArchives.size()) + ".qvarch", opts,
                                        {{"noise.bin", noise}, {"text.txt", text}}));
        EXPECT_EQ(Member(a, "noise.bin", 3 << 20), noise);  // 3 MB of stored chunks in one call
        EXPECT_EQ(Member(a, "text.txt", 5 << 20), text);
        EXPECT_EQ(Member(a, "text.txt", 333), text);
    }
}

TEST_F(QVArchiveTest, ShortReadOfTruncatedDataFailsWithoutHanging) {
    const fs::path path = MakeArchive("s.qvarch", "--version 8 --mode 2", {{"noise.bin", RandomBytes(1 << 20, 8)}});
    QVArchive* a = Open(path);
    FileInterface* f = a->OpenFile("noise.bin", eFileMode_Read);
    ASSERT_NE(f, nullptr);
    fs::resize_file(path, fs::file_size(path) / 2);
    ConsoleCapture log;
    std::vector<char> buf(1 << 20);
    EXPECT_EQ(f->Read(buf.data(), 1 << 20), 0);
    EXPECT_EQ(f->Tell(), 0);
    EXPECT_TRUE(log.Contains("Failed to read from archive data file. Expecting 65536 bytes, got"));
    a->CloseFile(f);
}

TEST_F(QVArchiveTest, ChunkThatFailsToInflateFailsTheReadAndIsNotCached) {
    const fs::path path = MakeArchive("i.qvarch", "--version 8 --mode 2", {{"text.txt", kText}});
    {
        // Garble the middle of the second chunk.
        QVArchive probe;
        probe.SetFileType(eFileType_ROM);
        AddFolder(Game(), true, eFileType_ROM, false);
        ASSERT_TRUE(probe.InitAchive(path.string()));
        const long long at = probe.GetDataStart() + probe.GetChunkSizes()[0] + probe.GetChunkSizes()[1] / 2;
        std::fstream io(path, std::ios::in | std::ios::out | std::ios::binary);
        io.seekp(at);
        io.write("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
    }
    QVArchive* a = Open(path);
    FileInterface* f = a->OpenFile("text.txt", eFileMode_Read);
    ASSERT_NE(f, nullptr);
    ConsoleCapture log;
    char buf[100];
    for (int attempt = 0; attempt < 2; ++attempt) {
        f->Seek(65536 + 50, eSeek_Begin);
        EXPECT_EQ(f->Read(buf, 100), 0);
        EXPECT_TRUE(a->GetCachedChunks().empty());
    }
    EXPECT_TRUE(log.Contains("does not inflate"));
    f->Seek(10, eSeek_Begin);
    EXPECT_EQ(f->Read(buf, 100), 100);  // the first chunk is sound
    a->CloseFile(f);
}

TEST_F(QVArchiveTest, DamagedArchivesAreLoggedAndEmpty) {
    const fs::path good = MakeArchive("good.qvarch", "--version 8 --mode 2 --enc --symbols", {{"text.txt", kText}, {"noise.bin", kNoise}});
    const std::vector<char> bytes = ReadFile(good);
    auto patched = [&](size_t at, int32_t value) {
        std::vector<char> b = bytes;
        std::memcpy(b.data() + at, &value, 4);
        return b;
    };
    const int chunkCount = 5;  // 150000 + 140000 bytes at 64 KB
    struct Case { const char* what; std::vector<char> data; };
    const std::vector<Case> cases = {
        {"empty file", {}},
        {"header only", std::vector<char>(bytes.begin(), bytes.begin() + 10)},
        {"cut in the table", std::vector<char>(bytes.begin(), bytes.begin() + 100)},
        {"cut in the data", std::vector<char>(bytes.begin(), bytes.end() - 1000)},
        {"version 9", patched(0, 9)},
        {"mode 3", patched(12, 3)},
        {"huge chunk count", patched(16, 0x7fffffff)},
        {"negative chunk count", patched(16, -1)},
        {"stored chunk over 1 MB", patched(20, 2 << 20)},
        {"zero stored chunk", patched(24, 0)},
        {"data size beyond the chunks", patched(20 + 4 * chunkCount, 1 << 30)},
        {"chunk size 0", patched(20 + 4 * chunkCount + 20, 0)},
        {"symbol count huge", patched(20 + 4 * chunkCount + 25, 0x40000000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(Game() / "bad.qvarch", c.data);
        ConsoleCapture log;
        QVArchive* a = Open(Game() / "bad.qvarch");
        EXPECT_TRUE(a->GetFiles().empty());
        EXPECT_EQ(a->OpenFile("text.txt", eFileMode_Read), nullptr);
        EXPECT_TRUE(log.Contains("Damaged archive \"") || log.Contains("Failed to open archive"));
    }
    // Byte flips anywhere: never a crash, a hang or a wrong length.
    std::mt19937 rng(9);
    for (int i = 0; i < 200; ++i) {
        std::vector<char> b = bytes;
        for (int k = 0; k < 4; ++k) b[rng() % b.size()] ^= (char)(1 + rng() % 255);
        WriteFile(Game() / "flip.qvarch", b);
        ConsoleCapture quiet;
        QVArchive* a = Open(Game() / "flip.qvarch");
        for (const auto& [name, info] : a->GetFiles()) {
            FileInterface* f = a->OpenFile(name, eFileMode_Read);
            ASSERT_NE(f, nullptr);
            const auto got = ReadAll(f, 70000);
            EXPECT_LE((int)got.size(), info.mSize);
            a->CloseFile(f);
        }
        mArchives.clear();
    }
}

// Peak resident memory gained while running fn, in MB (the peak is reset first).
template <class F>
long PeakResidentGrowthMB(F&& fn) {
    auto peakKB = [] {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
        return 0L;
    };
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = peakKB();
    fn();
    return (peakKB() - before) / 1024;
}

// A header whose sizes would make the reader allocate far more than the file
// holds is damage found before allocating: a 58-byte archive claiming a
// 256 MB table of contents costs no 256 MB.
TEST_F(QVArchiveTest, HeaderSizesAreBoundedByTheFileBeforeAllocating) {
    auto word = [](int32_t v) { return std::string((const char*)&v, 4); };
    auto header = [&](int mode, int tocSize, const std::string& tail) {
        // Version 8 without chunks or symbols: version .. chunk size, the symbol byte, T.
        std::string b;
        for (int32_t w : {8, 0, 2, mode, 0, 0, 0, 0, 0, 0, 64}) b += word(w);
        b += '\0' + word(tocSize) + tail;
        return std::vector<char>(b.begin(), b.end());
    };
    const std::string fiveBytes("\x03\x00\x00\x00\x00", 5);
    struct Case { const char* what; std::vector<char> data; const char* damage; };
    const std::vector<Case> cases = {
        {"packed table of 5 bytes claiming 256 MB", header(2, 256 << 20, word(5) + fiveBytes), "table of 268435456 bytes cannot inflate from 5"},
        {"packed table of 5 bytes claiming 5161", header(2, 5161, word(5) + fiveBytes), "cannot inflate from 5"},
        {"packed size beyond the file", header(2, 100, word(6) + fiveBytes), "bad packed table size"},
        {"plain table claiming 256 MB", header(1, 256 << 20, fiveBytes), "table larger than the file"},
        {"plain table 1 byte past the file", header(1, 6, fiveBytes), "table larger than the file"},
        {"table size beyond 256 MB", header(1, (256 << 20) + 1, ""), "bad table size"},
    };
    ASSERT_EQ(cases[0].data.size(), 58u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(Game() / "claims.qvarch", c.data);
        ConsoleCapture log;
        const long grown = PeakResidentGrowthMB([&] { Open(Game() / "claims.qvarch"); });
        EXPECT_TRUE(mArchives.back()->GetFiles().empty());
        EXPECT_TRUE(log.Contains("Damaged archive \"")) << (log.mLines.empty() ? "" : log.mLines.back());
        EXPECT_TRUE(log.Contains(c.damage)) << (log.mLines.empty() ? "" : log.mLines.back());
        EXPECT_LT(grown, 64);
        mArchives.clear();
    }
}

TEST_F(QVArchiveTest, MemberSeeksAndReadsStayInsideTheMember) {
    for (const char* opts : {"--version 8 --mode 1", "--version 8 --mode 2"}) {
        SCOPED_TRACE(opts);
        QVArchive* a = Open(MakeArchive(std::string("m") + std::to_string(mArchives.size()) + ".qvarch", opts,
                                        {{"a.txt", kSmall}, {"b.txt", kText}, {"c.txt", kSmall}}));
        FileInterface* f = a->OpenFile("b.txt", eFileMode_Read);
        ASSERT_NE(f, nullptr);
        const int size = (int)kText.size();
        struct { int offset, whence, expect; } seeks[] = {
            {0, eSeek_End, size}, {-5, eSeek_Begin, 0}, {size + 100, eSeek_Begin, size}, {10, eSeek_End, size - 10},
            {-100000000, eSeek_Current, 0},
        };
        for (const auto& s : seeks) EXPECT_EQ(f->Seek(s.offset, s.whence), s.expect);
        std::vector<char> buf(size + 500, 'Z');
        f->Seek(size - 10, eSeek_Begin);
        EXPECT_EQ(f->Read(buf.data(), 500), 10);
        EXPECT_EQ(buf[10], 'Z');
        EXPECT_EQ(f->Read(buf.data(), 500), 0);
        f->Seek(0, eSeek_Begin);
        EXPECT_EQ(f->Read(buf.data(), size + 500), size);
        EXPECT_TRUE(std::equal(kText.begin(), kText.end(), buf.begin()));
        EXPECT_EQ(buf[size], 'Z');
        a->CloseFile(f);
    }
}

TEST_F(QVArchiveTest, EngineWriterArchivesReadBackIdentically) {
    AddFolder(Game(), true, eFileType_Ordinary, false);
    struct Case { int mode; bool enc; int kb; };
    for (const Case& c : {Case{1, false, 64}, Case{1, true, 64}, Case{2, false, 64}, Case{2, true, 64}, Case{2, true, 16}}) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.enc ? " enciphered " : " plain ") + std::to_string(c.kb));
        QVArchiveBuilder::Options options;
        options.mMode = c.mode;
        options.mbEnciphered = c.enc;
        options.mChunkSizeKB = c.kb;
        options.mbDebugStripped = true;
        QVArchiveBuilder builder(options);
        builder.AddFile("Text.TXT", kText.data(), (int)kText.size());
        builder.AddFile("sub/noise.bin", kNoise.data(), (int)kNoise.size());
        builder.AddFile("empty.dat", nullptr, 0);
        const String path = (Game() / "w.qvarch").string();
        {
            QVArchive writer;
            ASSERT_TRUE(builder.Compose(writer, path));
        }
        QVArchive reader;
        reader.SetFileType(eFileType_Ordinary);
        ASSERT_TRUE(reader.InitAchive(path));
        EXPECT_EQ(reader.GetVersion(), 8);
        EXPECT_EQ(reader.GetStorageMode(), c.mode);
        EXPECT_EQ(reader.IsEnciphered(), c.enc);
        EXPECT_TRUE(reader.IsDebugStringsStripped());
        EXPECT_FALSE(reader.IsBlockingStripped());
        EXPECT_EQ(Member(&reader, "text.txt", 4096), kText);
        EXPECT_EQ(Member(&reader, "noise.bin", 1 << 20), kNoise);
        FileInterface* f = reader.OpenFile("text.txt", eFileMode_Read);
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(f->HasDebugStrings());
        EXPECT_TRUE(f->HasBlocking());
        EXPECT_TRUE(f->IsQVArchFile());
        reader.CloseFile(f);
        EXPECT_EQ(reader.GetFiles().count("empty.dat"), 1u);
    }
}

TEST_F(QVArchiveTest, PackingToolArchivesReadBack) {
    WriteFile(mRoot / "tree" / "Top.TXT", kText);
    WriteFile(mRoot / "tree" / "sub" / "noise.bin", kNoise);
    for (const char* opts : {"-m 1", "-m 1 -e", "-m 2", "-m 2 -e -c 16"}) {
        SCOPED_TRACE(opts);
        const fs::path out = Game() / "packed.qvarch";
        ASSERT_EQ(RunCommand(std::string(QV_BINARY_DIR) + "/qvarch_pack " + opts + " " + (mRoot / "tree").string() + " " +
                             out.string() + " 2>/dev/null"),
                  0);
        QVArchive* a = Open(out);
        EXPECT_EQ(a->GetVersion(), 8);
        EXPECT_EQ(a->IsEnciphered(), std::strstr(opts, "-e") != nullptr);
        EXPECT_EQ(a->GetStorageMode(), opts[3] - '0');
        EXPECT_EQ(Member(a, "top.txt", 4096), kText);
        EXPECT_EQ(Member(a, "noise.bin", 5000), kNoise);
        EXPECT_EQ(a->GetDirectoryNames(), (std::set<String>{"sub/"}));
        mArchives.clear();
    }
}

TEST_F(QVArchiveTest, WriteTOCOfAnEmptyTableReadsBack) {
    AddFolder(Game(), true, eFileType_Ordinary, false);
    QVArchiveBuilder::Options options;
    options.mMode = 2;
    options.mbEnciphered = true;
    options.mbBlockingStripped = true;
    QVArchiveBuilder builder(options);
    const String path = (Game() / "e.qvarch").string();
    {
        QVArchive writer;
        writer.SetSymbolTable(new SymbolTable);
        ASSERT_TRUE(builder.Compose(writer, path));
    }
    QVArchive reader;
    ASSERT_TRUE(reader.InitAchive(path));
    EXPECT_TRUE(reader.GetFiles().empty());
    EXPECT_TRUE(reader.GetDirectoryNames().empty());
    EXPECT_TRUE(reader.IsEnciphered());
    EXPECT_TRUE(reader.IsBlockingStripped());
    EXPECT_NE(reader.GetSymbolTable(), nullptr);
}

TEST_F(QVArchiveTest, RewritesKeepTheArchiveEnabled) {
    const auto other = TextBytes(3000, 20), added = TextBytes(777, 21);
    WriteFile(Game() / "replacement.txt", other);
    WriteFile(Game() / "extra.txt", added);
    QVArchive* a = Open(MakeArchive("r.qvarch", "--version 8 --mode 1", {{"a.txt", kSmall}, {"b.txt", kText}, {"c.txt", kNoise}}));
    EXPECT_TRUE(a->RemoveFile("b.txt"));
    EXPECT_FALSE(a->IsDisabled());
    EXPECT_EQ(a->GetFiles().count("b.txt"), 0u);
    EXPECT_EQ(Member(a, "a.txt", 4096), kSmall);
    EXPECT_EQ(Member(a, "c.txt", 4096), kNoise);

    EXPECT_TRUE(a->ReplaceFiles({{"replacement.txt", "a.txt"}, {"extra.txt", "new.txt"}}));
    EXPECT_FALSE(a->IsDisabled());
    EXPECT_EQ(Member(a, "a.txt", 4096), other);
    EXPECT_EQ(Member(a, "c.txt", 4096), kNoise);
    EXPECT_EQ(Member(a, "new.txt", 4096), added);

    ConsoleCapture log;
    EXPECT_FALSE(a->ReplaceFiles({{"missing.txt", "a.txt"}}));
    EXPECT_FALSE(a->IsDisabled());
    QVArchive* chunked = Open(MakeArchive("r2.qvarch", "--version 8 --mode 2", {{"a.txt", kSmall}}));
    EXPECT_FALSE(chunked->RemoveFile("a.txt"));
    EXPECT_FALSE(chunked->IsDisabled());
    EXPECT_EQ(Member(chunked, "a.txt", 100), kSmall);
    EXPECT_TRUE(log.Contains("Only open, plain archives can be rewritten"));
}

TEST_F(QVArchiveTest, UserArchiveIsPaddedToTheSaveGameSize) {
    AddFolder(Game(), true, eFileType_Ordinary, false);
    int padTo = 0;
    ScopedValue<Service<int()>> saveGameSize(GetFileSystemServices().mArchive.mSaveGameSize, [&padTo] { return padTo; });
    QVArchiveBuilder::Options options;
    options.mMode = 1;
    QVArchiveBuilder builder(options);
    builder.AddFile("save.dat", kText.data(), (int)kText.size());
    struct Case { const char* name; int padTo; long long expectSize; bool tooBig; };
    const long long plain = [&] {
        QVArchive writer;
        EXPECT_TRUE(builder.Compose(writer, (Game() / "plain.qvarch").string()));
        return (long long)fs::file_size(Game() / "plain.qvarch");
    }();
    for (const Case& c : {Case{"user.qvarch", 400000, 400000, false}, Case{"user.qvarch", 100, plain, true},
                          Case{"user.qvarch", 0, plain, false}, Case{"other.qvarch", 400000, plain, false}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.padTo));
        padTo = c.padTo;
        ConsoleCapture log;
        {
            QVArchive writer;
            ASSERT_TRUE(builder.Compose(writer, (Game() / c.name).string()));
        }
        EXPECT_EQ((long long)fs::file_size(Game() / c.name), c.expectSize);
        EXPECT_EQ(log.Contains("******** Archive is bigger than pad size!"), c.tooBig);
        QVArchive reader;
        ASSERT_TRUE(reader.InitAchive((Game() / c.name).string()));
        EXPECT_EQ(Member(&reader, "save.dat", 4096), kText);
        fs::remove(Game() / c.name);
    }
}

TEST_F(QVArchiveTest, MemberRecordsAreRegisteredPlainTypes) {
    QVArchive* a = Open(MakeArchive("t.qvarch", "--version 8 --mode 1", {{"a.txt", kSmall}}));
    const MetaClassDescription* info = a->GetFiles().GetContainerDataClassDescription();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info, MetaClassDescription_Typed<QVArchive::FileInfo>::GetMetaClassDescription());
    EXPECT_STREQ(info->mpTypeInfoName, "QVArchive::FileInfo");
    EXPECT_EQ(info->mClassSize, sizeof(QVArchive::FileInfo));
    EXPECT_EQ(info->GetNumMembers(), 0);
    EXPECT_EQ(MetaClassDescription::FindMetaClassDescription(Symbol("QVArchive::FileInfo")), info);
}

TEST_F(QVArchiveTest, GlobalArchivesServeAsParents) {
    const auto shared = TextBytes(4000, 30), special = TextBytes(500, 31);
    fs::create_directories(Game() / "global");
    MakeArchive("global/global.qvarch", "--version 8 --mode 2", {{"shared.txt", shared}});
    MakeArchive("global/global_a.qvarch", "--version 8 --mode 1", {{"special.txt", special}});
    AddFolder(Game(), false, eFileType_ROM, false);
    mFileSys->SetHomeDirectory(FileSysBase::eHome_GameData, mOwned.back());
    ConsoleCapture log;
    FileSys_Directory* folder = QVArchive::InitGlobalArchives(Game().string() + "/");
    ASSERT_NE(folder, nullptr);
    mOwned.push_back(folder);
    EXPECT_TRUE(log.Contains("Found global archive: global.qvarch"));
    EXPECT_TRUE(log.Contains("Match! Setting as parent..."));
    QVArchive* game = Open(MakeArchive("level.qvarch", "--version 8 --mode 1", {{"own.txt", kSmall}}));
    ASSERT_NE(game->GetParent(), nullptr);
    EXPECT_TRUE(game->GetParent()->IsGlobal());
    EXPECT_EQ(Member(game, "shared.txt", 999), shared);
    EXPECT_EQ(game->FindResourceDirectory("SHARED.TXT").get(), game);
}

TEST_F(QVArchiveTest, SameBareNameReadsTheFileFoundFirstAndShutsDownCleanly) {
    fs::create_directories(Game() / "a");
    fs::create_directories(Game() / "b");
    MakeArchive("a/pack.qvarch", "--version 8 --mode 2", {{"from_a.txt", kSmall}});
    MakeArchive("b/pack.qvarch", "--version 8 --mode 1", {{"from_b.txt", kSmall}});
    DirectoryiPhone* game = new DirectoryiPhone;
    game->Init(Game().string(), true, eFileType_ROM);
    mFileSys->AddDirectory(game, true);
    game->OpenArchives();
    // Both archives open "pack.qvarch" through the search, which finds a/ first.
    FileInterface* f = mFileSys->OpenFile("from_a.txt", eFileMode_Read, eFileType_Ordinary);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f, 50), kSmall);
    mFileSys->CloseFile(f);
    EXPECT_FALSE(mFileSys->ExistResource("from_b.txt"));
    // The archive in b/ holds a file that a/ opened; closing files first keeps
    // the later deletion of the folders sound in any order.
    QVArchive::Shutdown();
    delete game;
}

// The archive's job queue for one test.
struct Workers {
    JobManager_Async manager;
    explicit Workers(int count) : manager(count) { QVArchive::SetJobManager(&manager); }
    ~Workers() { QVArchive::SetJobManager(nullptr); }
    int Busy() const {
        const auto runs = manager.GetJobsRunByWorker();
        return (int)std::count_if(runs.begin(), runs.end(), [](int n) { return n > 0; });
    }
};

TEST_F(QVArchiveTest, ReadSpanningManyChunksRunsOnSeveralWorkersAndFailsOnADamagedChunk) {
    const auto text = TextBytes(48 * 65536 + 1234, 21);
    const fs::path path = MakeArchive("w.qvarch", "--version 8 --mode 2 --enc", {{"text.txt", text}});
    Workers workers(4);
    {
        QVArchive* a = Open(path);
        // One call covers 49 chunks: one job each, taken by whichever worker is free.
        for (int attempt = 0; attempt < 50 && workers.Busy() < 2; ++attempt) ASSERT_EQ(Member(a, "text.txt", 1 << 23), text);
        EXPECT_GE(workers.Busy(), 2);
        const auto runs = workers.manager.GetJobsRunByWorker();
        EXPECT_GE(std::accumulate(runs.begin(), runs.end(), 0), 48);
        mArchives.clear();
    }
    // Garble chunk 20 of the 49.
    long long at = 0;
    {
        QVArchive probe;
        probe.SetFileType(eFileType_ROM);
        AddFolder(Game(), true, eFileType_ROM, false);
        ASSERT_TRUE(probe.InitAchive(path.string()));
        at = probe.GetDataStart();
        for (int i = 0; i < 20; ++i) at += probe.GetChunkSizes()[(size_t)i];
        at += probe.GetChunkSizes()[20] / 2;
    }
    {
        std::fstream io(path, std::ios::in | std::ios::out | std::ios::binary);
        io.seekp(at);
        io.write("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 16);
    }
    QVArchive* a = Open(path);
    FileInterface* f = a->OpenFile("text.txt", eFileMode_Read);
    ASSERT_NE(f, nullptr);
    ConsoleCapture log;
    std::vector<char> buf(text.size());
    for (int from : {0, 65536 * 19 + 5}) {  // whole chunks, then partial ends around the damage
        f->Seek(from, eSeek_Begin);
        EXPECT_EQ(f->Read(buf.data(), (int)text.size()), 0);
        EXPECT_EQ(f->Tell(), from);
    }
    EXPECT_TRUE(log.Contains("does not inflate"));
    for (int chunk : a->GetCachedChunks()) EXPECT_NE(chunk, 20);
    // The sound chunks on either side still read.
    for (int from : {0, 21 * 65536}) {
        f->Seek(from, eSeek_Begin);
        ASSERT_EQ(f->Read(buf.data(), 3 * 65536), 3 * 65536);
        EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 3 * 65536, text.begin() + from));
    }
    a->CloseFile(f);
}

// An archive file in memory that notes how many reads are inside it at once:
// once armed, the first read waits (up to twenty seconds, for a loaded machine) for a second to come in.
class OverlapFile : public FileInterface {
public:
    explicit OverlapFile(std::vector<char> bytes) : mBytes(std::move(bytes)) {}
    bool Open(const String&, int, FileFlags) override { return true; }
    bool Close() override { return true; }
    int Seek(int offset, int whence) override {
        const long long from = whence == eSeek_Current ? mPos : whence == eSeek_End ? (long long)mBytes.size() : 0;
        mPos = std::clamp<long long>(from + offset, 0, (long long)mBytes.size());
        return (int)mPos;
    }
    int Tell() override { return (int)mPos; }
    int64_t FileSize() override { return (int64_t)mBytes.size(); }
    int Write(const char*, int) override { return 0; }
    int Read(char* buffer, int count) override {
        const int got = Copy(mPos, buffer, count);
        mPos += got;
        return got;
    }
    int ReadAt(int64_t offset, char* buffer, int count) override { return Copy(offset, buffer, count); }
    void Arm() {
        std::lock_guard<std::mutex> hold(mLock);
        mWaited = false;
    }
    int MostAtOnce() {
        std::lock_guard<std::mutex> hold(mLock);
        return mMost;
    }

private:
    int Copy(int64_t at, char* buffer, int count) {
        std::unique_lock<std::mutex> hold(mLock);
        mMost = std::max(mMost, ++mInside);
        mChanged.notify_all();
        if (!mWaited) {
            mWaited = true;
            mChanged.wait_for(hold, std::chrono::seconds(20), [&] { return mMost >= 2; });
        }
        const int got = (int)std::clamp<int64_t>((int64_t)mBytes.size() - at, 0, count);
        std::memcpy(buffer, mBytes.data() + at, (size_t)got);
        --mInside;
        return got;
    }

    std::vector<char> mBytes;
    long long mPos = 0;
    std::mutex mLock;
    std::condition_variable mChanged;
    int mInside = 0, mMost = 0;
    bool mWaited = true;
};

TEST_F(QVArchiveTest, MembersReadOnSeveralThreadsAtOnceGiveTheirBytes) {
    const auto text = TextBytes(24 * 65536 + 77, 31);
    const fs::path path = MakeArchive("threads.qvarch", "--version 8 --mode 2 --enc", {{"a.txt", text}, {"b.txt", kText}});
    auto* file = new OverlapFile(ReadFile(path));
    QVArchive* a = new QVArchive;
    mArchives.emplace_back(a);
    ASSERT_TRUE(a->InitAchive(path.string(), file));
    file->Arm();
    Workers workers(2);
    // Pieces across chunk ends share the cache; whole reads inflate on reader and workers.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const std::vector<char>& want = t % 2 ? text : kText;
            FileInterface* f = a->OpenFile(t % 2 ? "a.txt" : "b.txt", eFileMode_Read);
            if (!f) return (void)++wrong;
            std::mt19937 rng((unsigned)t);
            for (int i = 0; i < 300; ++i) {
                const int at = i % 25 == 0 ? 0 : (int)(rng() % want.size());
                const int len = i % 25 == 0 ? (int)want.size() : (int)(rng() % 9000);
                std::vector<char> got((size_t)len);
                f->Seek(at, eSeek_Begin);
                const int n = f->Read(got.data(), len);
                if (n != std::min(len, (int)want.size() - at) || !std::equal(got.begin(), got.begin() + n, want.begin() + at))
                    ++wrong;
            }
            a->CloseFile(f);
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
    // No lock is held while the stored bytes are read.
    EXPECT_GE(file->MostAtOnce(), 2);
}

TEST_F(QVArchiveTest, ChunksPushedOutOfTheCacheAreKeptAndServeScatteredReads) {
    const auto text = TextBytes(40 * 65536, 22);
    QVArchive* a = Open(MakeArchive("kept.qvarch", "--version 8 --mode 2", {{"text.txt", text}}));
    EXPECT_EQ(a->GetKeptCapacity(), 40 - QVArchive::kMaxCacheEntries);
    Workers workers(3);
    FileInterface* f = a->OpenFile("text.txt", eFileMode_Read);
    ASSERT_NE(f, nullptr);
    std::mt19937 rng(23);
    for (int i = 0; i < 2000; ++i) {
        // Small pieces, some across a chunk boundary, some spanning several chunks.
        const int at = (int)(rng() % text.size()), len = i % 50 == 0 ? (int)(rng() % 300000) : (int)(rng() % 200);
        std::vector<char> got((size_t)len);
        f->Seek(at, eSeek_Begin);
        const int n = f->Read(got.data(), len);
        ASSERT_EQ(n, std::min(len, (int)text.size() - at));
        ASSERT_TRUE(std::equal(got.begin(), got.begin() + n, text.begin() + at)) << at << "+" << len;
    }
    const auto cached = a->GetCachedChunks(), kept = a->GetKeptChunks();
    EXPECT_EQ(cached.size(), (size_t)QVArchive::kMaxCacheEntries);
    EXPECT_EQ(cached.size() + kept.size(), 40u);
    std::set<int> all(cached.begin(), cached.end());
    all.insert(kept.begin(), kept.end());
    EXPECT_EQ(all.size(), 40u);  // each chunk once
    a->CloseFile(f);
}

// The answers a plain walk over the table gives.
String ScanComplete(const QVArchive& a, const String& name) {
    const StringMask mask(name.Lowered());
    for (const auto& [entry, info] : a.GetFiles())
        if (mask == entry) return entry;
    return String();
}

std::vector<String> ScanList(const QVArchive& a, const String& mask) {
    const StringMask pattern(mask.Lowered());
    std::vector<String> names;
    for (const auto& [entry, info] : a.GetFiles())
        if (pattern == entry.Lowered()) names.push_back(entry.Lowered());
    return names;
}

TEST_F(QVArchiveTest, NameCompletionAndListingsMatchAPlainScan) {
    const std::vector<const char*> masks = {"scene_a.prop", "SCENE_A.PROP", "scene_a", "scene_*", "Scene_B*", "scene_?.prop",
                                            "s*.lua",       "*.prop",       "*",       "zz*",      "",         "a",
                                            "scene_b.prop*", "dup.txt",     "dup*",    "top.txt",  "t?p.*",    "scene_"};
    std::vector<std::pair<std::string, std::vector<char>>> files = {
        {"scene_b.prop", kSmall}, {"scene_a.prop", kSmall}, {"scene_c.lua", kSmall}, {"dup.txt", kSmall}, {"a.txt", kSmall},
        {"dup.txt", kSmall},      {"scene_ab.prop", kSmall}, {"script.lua", kSmall}, {"zebra.dat", kSmall}};
    std::vector<std::pair<std::string, std::vector<char>>> mixed = files;
    mixed.push_back({"Top.TXT", kSmall});  // upper case: found by masks only
    mixed.push_back({"SCENE_0.prop", kSmall});
    for (const auto* table : {&files, &mixed}) {
        QVArchive* a = Open(MakeArchive("n" + std::to_string(mArchives.size()) + ".qvarch", "--version 8 --mode 1", *table));
        for (const char* mask : masks) {
            SCOPED_TRACE(std::string(table == &files ? "lower: " : "mixed: ") + mask);
            String name = mask;
            const String expected = ScanComplete(*a, name);
            EXPECT_EQ(a->CompleteFileName(name), !expected.empty());
            EXPECT_EQ(name, expected.empty() ? String(mask) : expected);
            std::vector<String> listed;
            for (String s = a->FindFirst(StringMask(mask)); !s.empty(); s = a->FindNext(StringMask(mask))) listed.push_back(s);
            EXPECT_EQ(listed, ScanList(*a, mask));
            std::set<String> names;
            a->GetResourceNames(names, StringMask(mask));
            std::set<String> scanned;
            for (const auto& [entry, info] : a->GetFiles())
                if (StringMask(mask) == entry) scanned.insert(entry);
            EXPECT_EQ(names, scanned);
        }
    }
}

}  // namespace
