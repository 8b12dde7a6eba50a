// Members stored under another type than the registered one: read where the
// bytes mean the same value, else kept at their defaults with one message
// naming the file, class, member and both types; never dropped in silence.
// The files are built byte by byte from the stream layout: header (magic,
// version, flags, record count; per record the type symbol, layout CRC and
// members as name, type symbol, flags), then the members in stored order,
// a blocked one as a 32-bit size (counting itself) and its bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "MetaLayoutBytes.h"
#include "FileSystem/FileMemory.h"
#include "ObjectModel/Flags.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

struct Retyped {
    unsigned long mId = 1;
    unsigned int  mWord = 2;
    Flags         mFlags{3};
    long          mSigned = 4;
    int           mCount = 5;
    String        mName = "name";
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        META_MEMBER(d, Retyped, mId);
        META_MEMBER(d, Retyped, mWord);
        META_MEMBER(d, Retyped, mFlags);
        META_MEMBER(d, Retyped, mSigned);
        META_MEMBER(d, Retyped, mCount);
        META_MEMBER(d, Retyped, mName);
    }
};

}  // namespace

META_TYPE_NAME(Retyped, "Retyped")

namespace {

struct StoredMember {
    std::string name, type;
    uint32_t flags;       // 0x2: no block
    std::string value;    // its bytes
};

using Bytes = LayoutBytes;

// One object of class "Retyped" stored with the given members (copies times).
std::string StoredFile(const std::vector<StoredMember>& members, int copies = 1) {
    LayoutRecord record{"Retyped", 0x0BADF00D, {}};
    for (const StoredMember& m : members) record.members.push_back({m.name, m.type, m.flags});
    Bytes f;
    f.Raw(LayoutHeader({record}));
    for (int i = 0; i < copies; ++i)
        for (const StoredMember& m : members) {
            if (m.flags & 0x2) f.Raw(m.value);
            else f.Block(m.value);
        }
    return f.b;
}

std::string U32Bytes(uint32_t v) { return Bytes().U32(v).b; }

bool Read(const std::string& bytes, std::vector<Retyped>& out) {
    FileMemory file;
    file.SetFilename("stored.retyped");
    file.Write(bytes.data(), (int)bytes.size());
    file.Seek(0, eSeek_Begin);
    MetaStream s;
    if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) return false;
    bool ok = true;
    for (Retyped& r : out) ok = PerformMetaSerialize(&s, &r) && ok;
    return s.Close() && ok;
}

// All registered members, stored as written by the current layout.
std::vector<StoredMember> AsRegistered() {
    return {{"mId", "unsigned long", 2, U32Bytes(11)},  {"mWord", "unsigned int", 2, U32Bytes(12)},
            {"mFlags", "Flags", 2, U32Bytes(13)},        {"mSigned", "long", 2, U32Bytes(14)},
            {"mCount", "int", 2, U32Bytes(15)},          {"mName", "String", 0, Bytes().Str("stored").b}};
}

std::string Text(const ConsoleCapture& log) {
    std::string all;
    for (const std::string& l : log.lines) all += l;
    return all;
}

int Count(const ConsoleCapture& log, const std::string& part) {
    int n = 0;
    for (const std::string& l : log.lines) n += l.find(part) != std::string::npos;
    return n;
}


TEST(StoredTypes, SameBytesUnderAnotherTypeNameReadLosslessly) {
    struct Case {
        const char* member;
        const char* storedType;
    };
    // 32-bit unsigned words and Flags, and the 32-bit signed types, stand for each other.
    const Case cases[] = {{"mId", "unsigned int"}, {"mId", "Flags"},   {"mWord", "unsigned long"},
                          {"mWord", "Flags"},      {"mFlags", "unsigned int"}, {"mFlags", "unsigned long"},
                          {"mSigned", "int"},      {"mCount", "long"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " stored as " + c.storedType);
        std::vector<StoredMember> members = AsRegistered();
        for (StoredMember& m : members)
            if (m.name == c.member) m.type = c.storedType;
        ConsoleCapture log;
        std::vector<Retyped> r(1);
        ASSERT_TRUE(Read(StoredFile(members), r));
        EXPECT_EQ(r[0].mId, 11u);
        EXPECT_EQ(r[0].mWord, 12u);
        EXPECT_EQ(r[0].mFlags.mFlags, 13u);
        EXPECT_EQ(r[0].mSigned, 14);
        EXPECT_EQ(r[0].mCount, 15);
        EXPECT_EQ(r[0].mName, "stored");
        EXPECT_FALSE(log.Contains("MetaOperation_Serialize")) << Text(log);
    }
}

TEST(StoredTypes, OtherTypesKeepTheDefaultWithOneMessageNamingEverything) {
    struct Case {
        const char* member;
        StoredMember stored;
        const char* expectedType;
    };
    const Case cases[] = {
        // Another width, another signedness, a float: not the same value.
        {"mId", {"mId", "unsigned short", 2, Bytes().U16(9).b}, "unsigned long"},
        {"mWord", {"mWord", "int", 2, U32Bytes(9)}, "unsigned int"},
        {"mCount", {"mCount", "float", 2, U32Bytes(0x3f800000)}, "int"},
        {"mName", {"mName", "Vector2", 2, Bytes().U32(0x3f800000).U32(0).b}, "String"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        std::vector<StoredMember> members = AsRegistered();
        for (StoredMember& m : members)
            if (m.name == c.member) m = c.stored;
        ConsoleCapture log;
        // Two objects in one file: the difference is reported once.
        std::vector<Retyped> r(2);
        ASSERT_TRUE(Read(StoredFile(members, 2), r));
        // The member keeps its default; every other one is read.
        const std::string name = c.member;
        for (const Retyped& x : r) {
            EXPECT_EQ(x.mId, name == "mId" ? 1u : 11u);
            EXPECT_EQ(x.mWord, name == "mWord" ? 2u : 12u);
            EXPECT_EQ(x.mFlags.mFlags, 13u);
            EXPECT_EQ(x.mSigned, 14);
            EXPECT_EQ(x.mCount, name == "mCount" ? 5 : 15);
            EXPECT_EQ(x.mName, name == "mName" ? "name" : "stored");
        }
        const std::string expected = std::string("Meta::MetaOperation_Serialize: \"stored.retyped\": the member \"") +
                                     c.member + "\" of \"Retyped\" is stored as \"" + c.stored.type +
                                     "\", not as \"" + c.expectedType + "\": it keeps its default";
        EXPECT_EQ(Count(log, expected), 1) << Text(log);
    }
}

TEST(StoredTypes, MissingAndUnknownMembersAreNamedAndTheRestLoads) {
    std::vector<StoredMember> members = AsRegistered();
    members.erase(members.begin() + 4);                             // mCount not stored
    members.push_back({"mGone", "int", 2, U32Bytes(77)});          // not a member any more
    ConsoleCapture log;
    std::vector<Retyped> r(1);
    ASSERT_TRUE(Read(StoredFile(members), r));
    EXPECT_EQ(r[0].mCount, 5);
    EXPECT_EQ(r[0].mName, "stored");
    EXPECT_TRUE(log.Contains("\"stored.retyped\": the member \"mCount\" of \"Retyped\" is not stored: it keeps its "
                             "default"))
        << Text(log);
    EXPECT_TRUE(log.Contains("\"stored.retyped\": the stored member \"mGone\" (\"int\") is not a member of "
                             "\"Retyped\": it is skipped"))
        << Text(log);
}

TEST(StoredTypes, UnknownTypeIsSkippedWhenBlockedAndRefusedWhenNot) {
    for (bool blocked : {true, false}) {
        SCOPED_TRACE(blocked);
        std::vector<StoredMember> members = AsRegistered();
        members[1] = {"mWord", "NoSuchType", blocked ? 0u : 2u, U32Bytes(9)};
        ConsoleCapture log;
        std::vector<Retyped> r(1);
        const bool ok = Read(StoredFile(members), r);
        EXPECT_TRUE(log.Contains("the member \"mWord\" of \"Retyped\" is stored as \"0x")) << Text(log);
        if (blocked) {
            // The block tells its size: the member keeps its default and the rest loads.
            EXPECT_TRUE(ok);
            EXPECT_EQ(r[0].mWord, 2u);
            EXPECT_EQ(r[0].mName, "stored");
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(log.Contains("\"stored.retyped\": cannot skip the stored member \"mWord\" of \"Retyped\": its "
                                     "type is unknown"))
                << Text(log);
        }
    }
}

}  // namespace
