// Zip files as directories: archives made by Info-ZIP zip (with and without
// extra fields, stored members, sub-folders) and by Python's zipfile list and
// read exactly; each zip reads through its own handles.
#include "FsFixture.h"

#include "FileSystem/DirectoryZip.h"
#include "FileSystem/FileZip.h"
#include "ZipPatch.h"

using namespace qvtest;
namespace fs = std::filesystem;

namespace {

class DirectoryZipTest : public FsTest {
protected:
    void SetUp() override {
        FsTest::SetUp();
        mTree = mRoot / "tree";
        mFiles = {{"top.txt", TextBytes(20000, 1)},
                  {"Sub/Inner.BIN", RandomBytes(100000, 2)},
                  {"sub/deeper/dup.txt", TextBytes(3000, 3)},
                  {"dup.txt", TextBytes(4000, 4)},
                  {"empty.dat", {}}};
        for (const auto& [name, bytes] : mFiles) WriteFile(mTree / name, bytes);
    }
    // The zip's members by bare lower-cased name, later members winning.
    std::map<std::string, std::vector<char>> Expected(const std::vector<std::string>& order) {
        std::map<std::string, std::vector<char>> out;
        for (const std::string& name : order) out[String(name).FileName().Lowered()] = mFiles[name];
        return out;
    }
    DirectoryZip* OpenZip(const std::string& zipName) {
        DirectoryiPhone* game = AddFolder(Game(), true, eFileType_ROM, false);
        DirectoryZip* zip = new DirectoryZip;
        zip->InitZip(zipName);
        mOwned.insert(mOwned.begin(), zip);
        (void)game;
        return zip;
    }
    std::vector<char> Member(DirectoryZip* zip, const std::string& name, int piece) {
        FileInterface* f = zip->OpenFile(name, eFileMode_Read);
        if (!f) return {'<', 'n', 'o', 'n', 'e', '>'};
        auto bytes = ReadAll(f, piece);
        zip->CloseFile(f);
        return bytes;
    }

    fs::path mTree;
    std::map<std::string, std::vector<char>> mFiles;
};

TEST_F(DirectoryZipTest, ZipsFromInfoZipAndPythonListAndReadExactly) {
    // Info-ZIP adds entries in argument order; dup.txt comes last so it wins.
    const std::string members = "top.txt Sub/Inner.BIN sub/deeper/dup.txt empty.dat dup.txt";
    const std::vector<std::string> order = {"top.txt", "Sub/Inner.BIN", "sub/deeper/dup.txt", "empty.dat", "dup.txt"};
    struct Case { const char* zipName; std::string command; };
    const std::vector<Case> cases = {
        {"default.zip", "zip -q"},
        {"noextra.zip", "zip -q -X"},
        {"stored.zip", "zip -q -0"},
        {"python.zip", "python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED); "
                       "[z.write(n) for n in sys.argv[2:]]; z.close()\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zipName);
        ASSERT_EQ(RunCommand("cd " + mTree.string() + " && " + c.command + " " + (Game() / c.zipName).string() + " " + members), 0);
        DirectoryZip* zip = OpenZip(c.zipName);
        const auto expected = Expected(order);
        ASSERT_EQ(zip->GetMembers().size(), expected.size());
        for (const auto& [name, bytes] : expected) {
            EXPECT_EQ(Member(zip, name, 4096), bytes) << name;
            String upper = name;
            upper.ToUpper();
            EXPECT_EQ(Member(zip, upper, 1 << 20), bytes);
            // A whole read, then back to the start and on in pieces: the
            // member reads again as a stream after being inflated at once.
            FileInterface* f = zip->OpenFile(name, eFileMode_Read);
            ASSERT_NE(f, nullptr);
            std::vector<char> whole(bytes.size() + 1);
            EXPECT_EQ(f->Read(whole.data(), (int)whole.size()), (int)bytes.size()) << name;
            EXPECT_EQ(f->Seek(0, eSeek_Begin), 0);
            EXPECT_EQ(ReadAll(f, 1000), bytes) << name;
            zip->CloseFile(f);
        }
        EXPECT_EQ(zip->FindDirectory("SUB/DEEPER/").get(), zip);
        EXPECT_EQ(zip->FindDirectory("sub/"), zip);
        EXPECT_EQ(zip->FindDirectory(""), nullptr);
        std::set<String> listed;
        for (String s = zip->FindFirst(StringMask("*.TXT")); !s.empty(); s = zip->FindNext(StringMask("*.TXT"))) listed.insert(s);
        EXPECT_EQ(listed, (std::set<String>{"dup.txt", "top.txt"}));
        EXPECT_EQ(zip->OpenFile("top.txt", eFileMode_Write), nullptr);
    }
}

TEST_F(DirectoryZipTest, MembersOfTwoZipsReadTheirOwnBytes) {
    ASSERT_EQ(RunCommand("cd " + mTree.string() + " && zip -q " + (Game() / "one.zip").string() + " top.txt && zip -q " +
                         (Game() / "two.zip").string() + " dup.txt && mv dup.txt top.txt && zip -q " + (Game() / "three.zip").string() +
                         " top.txt"),
              0);
    DirectoryZip* one = OpenZip("one.zip");
    DirectoryZip* three = new DirectoryZip;
    three->InitZip("three.zip");
    mOwned.insert(mOwned.begin(), three);
    FileInterface* a = one->OpenFile("top.txt", eFileMode_Read);
    FileInterface* b = three->OpenFile("top.txt", eFileMode_Read);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ReadAll(a, 1000), mFiles["top.txt"]);
    EXPECT_EQ(ReadAll(b, 1000), mFiles["dup.txt"]);
    one->CloseFile(a);
    three->CloseFile(b);
}

TEST_F(DirectoryZipTest, NinthOpenMemberFailsCleanlyAndSeeksMove) {
    ASSERT_EQ(RunCommand("cd " + mTree.string() + " && zip -q " + (Game() / "z.zip").string() + " top.txt"), 0);
    DirectoryZip* zip = OpenZip("z.zip");
    std::vector<FileInterface*> open;
    for (int i = 0; i < 8; ++i) {
        open.push_back(zip->OpenFile("top.txt", eFileMode_Read));
        ASSERT_NE(open.back(), nullptr);
    }
    ConsoleCapture log;
    EXPECT_EQ(zip->OpenFile("top.txt", eFileMode_Read), nullptr);
    EXPECT_TRUE(log.Contains("DirectoryZip::OpenFile: Unable to open"));

    const auto& text = mFiles["top.txt"];
    FileInterface* f = open[0];
    EXPECT_TRUE(f->IsZipFile());
    char buf[10];
    struct { int offset, whence, expect; } seeks[] = {
        {15000, eSeek_Begin, 15000}, {100, eSeek_Begin, 100}, {50, eSeek_Current, 160}, {10, eSeek_End, 19990}, {99999, eSeek_Begin, 20000},
    };
    for (const auto& s : seeks) {
        ASSERT_EQ(f->Seek(s.offset, s.whence), s.expect);
        const int n = f->Read(buf, 10);
        EXPECT_EQ(n, std::min(10, 20000 - s.expect));
        EXPECT_TRUE(std::equal(buf, buf + n, text.begin() + s.expect));
    }
    for (FileInterface* file : open) zip->CloseFile(file);
    FileInterface* again = zip->OpenFile("top.txt", eFileMode_Read);
    EXPECT_NE(again, nullptr);
    zip->CloseFile(again);
}

TEST_F(DirectoryZipTest, MemberRecordIsARegistered16BytePlainType) {
    ASSERT_EQ(RunCommand("cd " + mTree.string() + " && zip -q " + (Game() / "z.zip").string() + " top.txt"), 0);
    DirectoryZip* zip = OpenZip("z.zip");
    const MetaClassDescription* info = zip->GetMembers().GetContainerDataClassDescription();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info, MetaClassDescription_Typed<DirectoryZip::zipFileInfo>::GetMetaClassDescription());
    EXPECT_STREQ(info->mpTypeInfoName, "DirectoryZip::zipFileInfo");
    EXPECT_EQ(info->mClassSize, 16u);
    EXPECT_EQ(info->GetNumMembers(), 0);
    EXPECT_EQ(zip->GetMembers().at("top.txt").mSize, 20000u);
}

// A declared size of 2 GiB or more is kept whole, never clamped to an int.
TEST_F(DirectoryZipTest, DeclaredSizesAreSixtyFourBit) {
    const uint32_t sizes[] = {0x7fffffffu, 0x80000000u, 0xfffffff0u};
    for (uint32_t size : sizes) {
        SCOPED_TRACE(size);
        const fs::path path = Game() / "big.zip";
        ASSERT_TRUE(zippatch::MakeZip(path, {{"big.txt", "small text"}}));
        ASSERT_TRUE(zippatch::Patch(path, "big.txt", zippatch::eUncompressedSize, size));
        DirectoryZip* zip = OpenZip("big.zip");
        EXPECT_EQ(zip->GetMembers().at("big.txt").mSize, size);
        FileInterface* f = zip->OpenFile("big.txt", eFileMode_Read);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->FileSize(), (int64_t)size);
        zip->CloseFile(f);
        mOwned.erase(mOwned.begin());
        delete zip;
    }
}

// Member names of 1024 bytes or more do not fit the name buffer: such members
// are skipped with a message and the rest of the zip reads as usual.
TEST_F(DirectoryZipTest, MembersWithNamesOf1024BytesOrMoreAreSkipped) {
    const std::string longest(1023, 'a');
    ASSERT_TRUE(zippatch::MakeZip(Game() / "names.zip", {{longest, "kept"},
                                                       {std::string(1024, 'b'), "skipped"},
                                                       {"sub/" + std::string(1020, 'c'), "skipped"},
                                                       {std::string(4000, 'd'), "skipped"},
                                                       {"keep.txt", "kept too"}}));
    ConsoleCapture log;
    DirectoryZip* zip = OpenZip("names.zip");
    EXPECT_EQ(zip->GetMembers().size(), 2u);
    EXPECT_EQ(Member(zip, longest, 100), std::vector<char>({'k', 'e', 'p', 't'}));
    EXPECT_EQ(Member(zip, "keep.txt", 100).size(), 8u);
    int skipped = 0;
    for (const std::string& line : log.mLines) {
        if (line.find("DirectoryZip::InitZip: Skipped a member of names.zip whose name is ") == std::string::npos) continue;
        ++skipped;
        EXPECT_NE(line.find("bytes long (at most 1023)"), std::string::npos) << line;
    }
    EXPECT_EQ(skipped, 3);
    EXPECT_TRUE(log.Contains("whose name is 1024 bytes long"));
    EXPECT_TRUE(log.Contains("whose name is 4000 bytes long"));
}

// Data that does not inflate, a CRC that does not match or data that ends
// before the declared size fails the read with a message naming the zip and
// the member; it never reads as a shorter or empty file without a word.
TEST_F(DirectoryZipTest, DamagedMemberDataFailsTheReadWithAMessage) {
    const std::string text(std::string(TextBytes(30000, 5).data(), 30000));
    struct Case { const char* what; bool stored; zippatch::Field field; int64_t value; const char* why; };
    const Case cases[] = {
        {"CRC off by one, deflated", false, zippatch::eCRC, 1, "its CRC does not match"},
        {"CRC off by one, stored", true, zippatch::eCRC, 1, "its CRC does not match"},
        {"invalid deflate block", false, zippatch::eFirstDataByte, 0xff, "its data does not inflate"},
        {"declared 100 bytes larger", false, zippatch::eUncompressedSize, 30100, "its data ends after 30000 of 30100 bytes"},
        {"declared 10 bytes smaller", false, zippatch::eUncompressedSize, 29990, "its CRC does not match"},
        {"declared 10 bytes smaller, stored", true, zippatch::eUncompressedSize, 29990, "its CRC does not match"},
    };
    for (const Case& c : cases) {
        for (int piece : {4096, 1 << 20}) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            const fs::path path = Game() / "z.zip";
            ASSERT_TRUE(zippatch::MakeZip(path, {{"sound.txt", text}, {"bad.txt", text}}, c.stored));
            const uint32_t value = c.field == zippatch::eCRC ? zippatch::CRCOf(path, "bad.txt") + 1 : (uint32_t)c.value;
            ASSERT_TRUE(zippatch::Patch(path, "bad.txt", c.field, value));
            DirectoryZip* zip = OpenZip("z.zip");
            ConsoleCapture log;
            EXPECT_EQ(Member(zip, "sound.txt", piece).size(), text.size());
            EXPECT_TRUE(log.mLines.empty());
            FileInterface* f = zip->OpenFile("bad.txt", eFileMode_Read);
            ASSERT_NE(f, nullptr);
            const auto got = ReadAll(f, piece);
            EXPECT_LT((int64_t)got.size(), f->FileSize());
            char more[16];
            EXPECT_EQ(f->Read(more, sizeof more), 0);   // the failure stays
            zip->CloseFile(f);
            ASSERT_EQ(log.mLines.size(), 1u);
            EXPECT_EQ(log.mLines[0], std::string("FileZip::Read: Damaged member \"bad.txt\" in z.zip (") + c.why + "), read fails");
            mOwned.erase(mOwned.begin());
            delete zip;
        }
    }
}

TEST_F(DirectoryZipTest, DamagedZipsAreEmpty) {
    ASSERT_EQ(RunCommand("cd " + mTree.string() + " && zip -q " + (Game() / "z.zip").string() + " top.txt dup.txt"), 0);
    auto bytes = ReadFile(Game() / "z.zip");
    WriteFile(Game() / "cut.zip", std::vector<char>(bytes.begin(), bytes.begin() + (long)bytes.size() / 2));
    WriteFile(Game() / "junk.zip", RandomBytes(5000, 9));
    for (const char* name : {"cut.zip", "junk.zip", "missing.zip"}) {
        DirectoryZip* zip = OpenZip(name);
        EXPECT_TRUE(zip->GetMembers().empty()) << name;
        EXPECT_EQ(zip->OpenFile("top.txt", eFileMode_Read), nullptr);
        mOwned.erase(mOwned.begin());
        delete zip;
    }
}

TEST_F(DirectoryZipTest, ListingsMatchAPlainScanOfTheMembers) {
    for (const char* name : {"scene_a.prop", "scene_b.prop", "Scene_C.lua", "script.lua", "a.txt"})
        WriteFile(mTree / name, TextBytes(100, 9));
    ASSERT_EQ(RunCommand("cd " + mTree.string() + " && zip -q -r " + (Game() / "list.zip").string() + " ."), 0);
    DirectoryZip* zip = OpenZip("list.zip");
    for (const char* mask : {"scene_*", "SCENE_?.*", "s*.lua", "*.txt", "*", "dup.txt", "zz*", "", "scene_a.prop", "top*"}) {
        SCOPED_TRACE(mask);
        std::vector<String> scanned;
        for (const auto& [key, info] : zip->GetMembers())
            if (StringMask(String(mask).Lowered()) == key) scanned.push_back(key);
        std::vector<String> listed;
        for (String s = zip->FindFirst(StringMask(mask)); !s.empty(); s = zip->FindNext(StringMask(mask))) listed.push_back(s);
        EXPECT_EQ(listed, scanned);
        std::set<String> names;
        zip->GetResourceNames(names, StringMask(mask));
        EXPECT_EQ(names, std::set<String>(scanned.begin(), scanned.end()));
    }
}

}  // namespace
