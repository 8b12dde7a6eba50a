// Meta streams: round trips, framing, older layouts, damaged input, positions.
#include "ConsoleCapture.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjectModelServices.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/SerializedVersionInfo.h"
#include "TestRecords.h"

namespace {

// A memory file that can answer like a stripped archive member.
class TestFile : public FileMemory {
public:
    TestFile(bool blocking = true, bool debugStrings = true) : mbBlocking(blocking), mbDebug(debugStrings) {
        SetFilename("test.testrec");
    }
    bool HasBlocking() const override { return mbBlocking; }
    bool HasDebugStrings() const override { return mbDebug; }

    std::vector<char> Bytes() {
        std::vector<char> out(FileSize());
        const int pos = Tell();
        Seek(0, eSeek_Begin);
        Read(out.data(), (int)out.size());
        Seek(pos, eSeek_Begin);
        return out;
    }
    void SetBytes(const std::vector<char>& bytes) {
        Close();
        Write(bytes.data(), (int)bytes.size());
        Seek(0, eSeek_Begin);
    }

private:
    bool mbBlocking, mbDebug;
};

using QuietLog = ConsoleCapture;

template <class... T>
bool WriteObjects(TestFile& file, T*... objs) {
    MetaStream s;
    if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write)) return false;
    const bool ok = (PerformMetaSerialize(&s, objs) && ...);
    return s.Close() && ok;
}

template <class... T>
bool ReadObjects(TestFile& file, int* errorBits, T*... objs) {
    file.Seek(0, eSeek_Begin);
    MetaStream s;
    if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) {
        *errorBits = s.GetErrorBits();
        return false;
    }
    const bool ok = (PerformMetaSerialize(&s, objs) && ...);
    *errorBits = s.GetErrorBits();
    return s.Close() && ok;
}

TestRecord MakeRecord(int seed) {
    TestRecord r;
    r.miBaseValue = 100 + seed;
    r.mBaseName = "base " + std::to_string(seed);
    r.mName = Symbol("Record Name");
    r.mText = std::string(seed * 3, 'x');
    r.mLeaf.mWeight = 0.25f * seed;
    r.mLeaf.mbOn = seed % 2 == 0;
    r.mLeaf.mPos = Vector3{(float)seed, -1.0f, 0.5f};
    r.mXform.mTrans = Vector3{3.0f, 4.0f, 5.0f};
    r.mColor = Color{0.1f, 0.2f, 0.3f, 0.4f};
    r.miCount = seed * 11;
    r.miCache = -seed;
    return r;
}

const MetaClassDescription* RecordDesc() { return MetaClassDescription_Typed<TestRecord>::GetMetaClassDescription(); }

uint32_t U32At(const std::vector<char>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

}  // namespace

TEST(MetaStream, RecordTreesRoundTripEqualAndByteIdentical) {
    Symbol::SetKeepDebugStrings(true);
    struct Variant { bool blocking, debug; };
    for (Variant v : {Variant{true, true}, Variant{true, false}, Variant{false, true}, Variant{false, false}}) {
        SCOPED_TRACE(testing::Message() << "blocking " << v.blocking << " debug " << v.debug);
        TestRecord a = MakeRecord(1), b = MakeRecord(2);
        TestFile file(v.blocking, v.debug);
        ASSERT_TRUE(WriteObjects(file, &a, &b));
        const std::vector<char> written = file.Bytes();
        ASSERT_EQ(U32At(written, 0), MetaStream::kMagic);

        TestRecord ra, rb;
        int bits = -1;
        ASSERT_TRUE(ReadObjects(file, &bits, &ra, &rb));
        EXPECT_EQ(bits, 0);
        EXPECT_TRUE(PerformMeta_Equivalence(RecordDesc(), &a, &ra));
        EXPECT_TRUE(PerformMeta_Equivalence(RecordDesc(), &b, &rb));
        EXPECT_EQ(ra.miCache, 99);   // never streamed
        EXPECT_EQ(ra.mBaseName, "base 1");

        TestFile again(v.blocking, v.debug);
        ASSERT_TRUE(WriteObjects(again, &ra, &rb));
        EXPECT_EQ(again.Bytes(), written);

        const std::string bytes(written.begin(), written.end());
        EXPECT_EQ(bytes.find("Record Name") != std::string::npos, v.debug);
    }
    Symbol::SetKeepDebugStrings(false);
}

TEST(MetaStream, HeaderIsTheSameForTheSameTypesWhateverTheValues) {
    TestRecord a = MakeRecord(1), b = MakeRecord(5);
    TestFile f1, f2, f3;
    ASSERT_TRUE(WriteObjects(f1, &a));
    ASSERT_TRUE(WriteObjects(f2, &b));
    ASSERT_TRUE(WriteObjects(f3, &a));
    EXPECT_EQ(f1.Bytes(), f3.Bytes());
    // Records: TestRecord, TestBase, Transform, TestLeaf, in the order first met.
    const std::vector<char> h = f1.Bytes(), h2 = f2.Bytes();
    EXPECT_EQ(U32At(h, 4), MetaStream::kHeaderVersion);
    EXPECT_EQ(U32At(h, 8), 0u);
    EXPECT_EQ(U32At(h, 12), 4u);
    MetaStream s;
    f2.Seek(0, eSeek_Begin);
    ASSERT_TRUE(s.Open(Ptr<FileInterface>(&f2), MetaStream::eMetaStream_Read));
    const int headerEnd = s.Tell();
    EXPECT_TRUE(std::equal(h.begin(), h.begin() + headerEnd, h2.begin()));
    const SerializedVersionInfo* info = s.GetStreamVersion(RecordDesc());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mMembers.size(), 8u);
    EXPECT_EQ(info->mMembers[0].mName, "Baseclass_TestBase");
    EXPECT_EQ(info->mMembers[0].mFlags, (uint32_t)MetaMemberFlag_BaseClass);
    EXPECT_EQ(info->mMembers[7].mFlags, (uint32_t)(MetaMemberFlag_NotSerialized | MetaMemberFlag_NoBlock));
    EXPECT_EQ(info->mVersionCrc, SerializedVersionInfo::ComputeLayoutCrc(RecordDesc()));
}

TEST(MetaStream, LeafBodyBytesAndBoolAsCharacters) {
    TestLeaf leaf;
    leaf.mWeight = 1.5f;
    leaf.mbOn = true;
    TestFile file;
    ASSERT_TRUE(WriteObjects(file, &leaf));
    std::vector<char> bytes = file.Bytes();
    // Body: float, '1', three floats (all unblocked).
    ASSERT_GE(bytes.size(), 17u);
    const size_t body = bytes.size() - 17;
    float w;
    std::memcpy(&w, &bytes[body], 4);
    EXPECT_EQ(w, 1.5f);
    EXPECT_EQ(bytes[body + 4], '1');

    leaf.mbOn = false;
    TestFile off;
    ASSERT_TRUE(WriteObjects(off, &leaf));
    EXPECT_EQ(off.Bytes()[body + 4], '0');

    // Reading gives true only for '1'.
    for (char c : {'1', '0', 'x', '\x01'}) {
        bytes[body + 4] = c;
        file.SetBytes(bytes);
        TestLeaf back;
        back.mbOn = c != '1';
        int bits = 0;
        ASSERT_TRUE(ReadObjects(file, &bits, &back));
        EXPECT_EQ(back.mbOn, c == '1') << c;
    }
}

TEST(MetaStream, BlocksCountTheirSizeWord) {
    MetaStream s;
    TestFile file;
    ASSERT_TRUE(s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write));
    s.BeginBlock();
    int v = 5;
    s.serialize_int(v);
    s.BeginBlock();
    s.EndBlock();
    s.EndBlock();
    ASSERT_TRUE(s.Close());
    const std::vector<char> bytes = file.Bytes();
    ASSERT_EQ(bytes.size(), 16u + 12u);
    EXPECT_EQ(U32At(bytes, 16), 12u);
    EXPECT_EQ(U32At(bytes, 24), 4u);

    file.Seek(0, eSeek_Begin);
    ASSERT_TRUE(s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read));
    s.BeginBlock();
    EXPECT_EQ(s.GetBytesRemaining(), 8);
    s.SkipToEndOfCurrentBlock();
    EXPECT_TRUE(s.EndBlock());
    EXPECT_EQ(s.Tell(), 28);
    EXPECT_TRUE(s.Close());
}

// --- Older layouts

struct EvolvingV1 {
    int    mA = 0;
    String mRemoved;
    float  mRetyped = 0;
    int    mKeep = 0;
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        META_MEMBER(d, EvolvingV1, mA);
        META_MEMBER(d, EvolvingV1, mRemoved);
        META_MEMBER(d, EvolvingV1, mRetyped);
        META_MEMBER(d, EvolvingV1, mKeep);
    }
};
struct EvolvingV2 {
    int    mA = -1;
    int    mRetyped = -2;
    int    mKeep = -3;
    String mAdded = "default";
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        META_MEMBER(d, EvolvingV2, mA);
        META_MEMBER(d, EvolvingV2, mRetyped);
        META_MEMBER(d, EvolvingV2, mKeep);
        META_MEMBER(d, EvolvingV2, mAdded);
    }
};
META_TYPE_NAME(EvolvingV1, "Evolving")
META_TYPE_NAME(EvolvingV2, "Evolving")

TEST(MetaStream, OlderLayoutReadsByMemberNameWithDefaultsIntact) {
    QuietLog log;
    for (bool blocking : {true, false}) {
        SCOPED_TRACE(blocking);
        EvolvingV1 old;
        old.mA = 11;
        old.mRemoved = "gone";
        old.mRetyped = 2.5f;
        old.mKeep = 33;
        int tail = 77;
        TestFile file(blocking);
        ASSERT_TRUE(WriteObjects(file, &old, &tail));
        EvolvingV2 now;
        int tailBack = 0, bits = -1;
        ASSERT_TRUE(ReadObjects(file, &bits, &now, &tailBack));
        EXPECT_EQ(bits, 0);
        EXPECT_EQ(now.mA, 11);
        EXPECT_EQ(now.mRetyped, -2);
        EXPECT_EQ(now.mKeep, 33);
        EXPECT_EQ(now.mAdded, "default");
        EXPECT_EQ(tailBack, 77);
    }
}

TEST(MetaStream, MissingVersionEntryFailsWithMessageAndCorruptBit) {
    QuietLog log;
    int only = 5;
    TestFile file;
    ASSERT_TRUE(WriteObjects(file, &only));
    TestLeaf leaf;
    int bits = 0;
    EXPECT_FALSE(ReadObjects(file, &bits, &leaf));
    EXPECT_TRUE(bits & MetaStream::eMetaStreamError_Corrupt);
    EXPECT_TRUE(log.Contains("has no version information for \"TestLeaf\""));
}

TEST(MetaStream, DamagedHeadersFailToOpen) {
    QuietLog log;
    TestRecord r = MakeRecord(3);
    TestFile good;
    ASSERT_TRUE(WriteObjects(good, &r));
    const std::vector<char> bytes = good.Bytes();
    struct Case { const char* what; size_t at; char value; size_t truncate; };
    const Case cases[] = {
        {"magic", 0, 'X', 0},
        {"header version", 4, 2, 0},
        {"reserved flag", 8, 1, 0},
        {"record count", 15, 0x7f, 0},
        {"member count", 16 + 8 + 4 + 3, 0x40, 0},
        {"truncated header", 0, 0, 40},
        {"empty", 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> damaged = bytes;
        if (c.truncate) damaged.resize(c.truncate - 1);
        else damaged[c.at] = c.value;
        TestFile file;
        file.SetBytes(damaged);
        MetaStream s;
        EXPECT_FALSE(s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read));
        EXPECT_TRUE(s.GetErrorBits() & MetaStream::eMetaStreamError_Corrupt);
    }
    EXPECT_TRUE(log.Contains("is not a meta stream"));
}

TEST(MetaStream, EveryTruncationFailsCleanly) {
    QuietLog log;
    TestRecord a = MakeRecord(4);
    TestFile good;
    ASSERT_TRUE(WriteObjects(good, &a));
    const std::vector<char> bytes = good.Bytes();
    for (size_t len = 0; len < bytes.size(); ++len) {
        TestFile file;
        file.SetBytes(std::vector<char>(bytes.begin(), bytes.begin() + len));
        TestRecord r;
        int bits = 0;
        EXPECT_FALSE(ReadObjects(file, &bits, &r)) << len;
        EXPECT_TRUE(bits & MetaStream::eMetaStreamError_Corrupt) << len;
    }
}

TEST(MetaStream, HostileBlockSizesAndLengthsAreRejected) {
    QuietLog log;
    TestRecord a = MakeRecord(2);
    TestFile good;
    ASSERT_TRUE(WriteObjects(good, &a));
    const std::vector<char> bytes = good.Bytes();
    MetaStream probe;
    good.Seek(0, eSeek_Begin);
    ASSERT_TRUE(probe.Open(Ptr<FileInterface>(&good), MetaStream::eMetaStream_Read));
    const size_t body = probe.Tell();
    probe.Close();
    // The first word of the body is the base class's block size.
    for (uint32_t size : {0u, 3u, 0xFFFFFFFFu, 0x7FFFFFF0u}) {
        std::vector<char> damaged = bytes;
        std::memcpy(&damaged[body], &size, 4);
        TestFile file;
        file.SetBytes(damaged);
        TestRecord r;
        int bits = 0;
        EXPECT_FALSE(ReadObjects(file, &bits, &r)) << size;
        EXPECT_TRUE(bits & MetaStream::eMetaStreamError_Corrupt);
    }
    EXPECT_TRUE(log.Contains("could not read \"TestRecord\""));

    MetaStream s;
    TestFile small;
    small.SetBytes(std::vector<char>(bytes.begin(), bytes.begin() + body + 8));
    ASSERT_TRUE(s.Open(Ptr<FileInterface>(&small), MetaStream::eMetaStream_Read));
    EXPECT_FALSE(s.CheckCount(1000000, 4, "DCArray<int>"));
    EXPECT_TRUE(log.Contains("\"DCArray<int>\""));
    String str;
    s.serialize_String(str);   // nothing more is read once damaged
    EXPECT_TRUE(str.empty());
    EXPECT_FALSE(s.Close());
}

TEST(MetaStream, OpensAtAnOffsetAndPositionsAreFilePositions) {
    // An "aud"-like header: members, then a raw block, then a payload.
    struct AudioLike {
        String mFilename;
        float  mLength = 0;
        static void InternalGetMetaClassDescription(MetaClassDescription* d) {
            META_MEMBER(d, AudioLike, mFilename);
            META_MEMBER(d, AudioLike, mLength);
        }
    };
    auto write = [](TestFile& f, const char* name, float length) {
        AudioLike a;
        a.mFilename = name;
        a.mLength = length;
        MetaStream s;
        f.Write("0123456789", 10);   // something before the stream
        EXPECT_TRUE(s.Open(Ptr<FileInterface>(&f), MetaStream::eMetaStream_Write));
        PerformMetaSerialize(&s, &a);
        uint16_t channels = 2;
        s.serialize_uint16(channels);
        EXPECT_TRUE(s.Close());
        f.Write("PAYLOAD", 7);
    };
    TestFile f1, f2;
    write(f1, "abc", 1.0f);
    write(f2, "xyz", 99.0f);
    EXPECT_EQ(f1.FileSize(), f2.FileSize());

    MetaStream s;
    ASSERT_TRUE(s.Open(Ptr<FileInterface>(&f1), MetaStream::eMetaStream_Read, 10));
    AudioLike back;
    ASSERT_TRUE(PerformMetaSerialize(&s, &back));
    uint16_t channels = 0;
    s.serialize_uint16(channels);
    EXPECT_EQ(back.mFilename, "abc");
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(s.Tell(), f1.FileSize() - 7);

    // Looking ahead for a marker and seeking back.
    const int mark = s.Tell();
    uint32_t marker = 0;
    s.serialize_uint32(marker);
    EXPECT_NE(marker, 0xBEEFF00Du);
    s.Seek(mark);
    char payload[7];
    s.serialize_bytes(payload, 7);
    EXPECT_EQ(std::string(payload, 7), "PAYLOAD");
    EXPECT_TRUE(s.Close());
}

// A stream composed in memory holds the bytes the same stream writes to a
// file: when its header fills the room kept before the body (the last stream
// had the same header), when it does not, and when appended to bytes already
// there; with bodies past the first allocation and blocks closed after it.
TEST(MetaStream, ComposedInMemoryAsWrittenToAFile) {
    TestRecord big = MakeRecord(3);
    big.mText = std::string(150000, 'y');
    // Each writes a stream's body; they differ in size and in the records of their headers.
    const std::vector<std::pair<const char*, std::function<void(MetaStream&)>>> writers = {
        {"large record", [&](MetaStream& s) { PerformMetaSerialize(&s, &big); }},
        {"large record again", [&](MetaStream& s) { PerformMetaSerialize(&s, &big); }},
        {"words only", [](MetaStream& s) {
            for (int i = 0; i < 40000; ++i) s.serialize_int(i);
        }},
        {"two records", [&](MetaStream& s) {
            TestRecord a = MakeRecord(1);
            PerformMetaSerialize(&s, &a);
            PerformMetaSerialize(&s, &big);
        }},
        {"two records again", [&](MetaStream& s) {
            TestRecord a = MakeRecord(1);
            PerformMetaSerialize(&s, &a);
            PerformMetaSerialize(&s, &big);
        }},
    };
    for (const auto& [what, write] : writers)
        for (bool prefixed : {false, true}) {
            SCOPED_TRACE(testing::Message() << what << (prefixed ? " after other bytes" : ""));
            // In memory first: the room it finds is the one the previous writer's header left.
            StreamBytes bytes;
            if (prefixed) bytes.assign({'a', 'b', 'c'});
            {
                MetaStream s;
                ASSERT_TRUE(s.Open("memory.testrec", MetaStream::eMetaStream_Write));
                write(s);
                ASSERT_TRUE(s.Close(bytes));
            }
            TestFile file;
            MetaStream s;
            ASSERT_TRUE(s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write));
            write(s);
            ASSERT_TRUE(s.Close());
            const std::vector<char> expected = file.Bytes();
            const size_t skip = prefixed ? 3 : 0;
            ASSERT_EQ(bytes.size(), expected.size() + skip);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + (long)skip));
            EXPECT_EQ(std::string(bytes.data(), skip), prefixed ? "abc" : "");
        }
}

TEST(MetaStream, WritebackIsOnlyAMark) {
    MetaStream s;
    TestFile file;
    ASSERT_TRUE(s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write));
    EXPECT_FALSE(s.IsWriteback());
    s.SetWriteback();
    EXPECT_TRUE(s.IsWriteback());
    EXPECT_EQ(file.FileSize(), 0);   // nothing reaches the file before Close
    EXPECT_TRUE(s.Close());
    EXPECT_EQ(file.FileSize(), 16);
}

TEST(MetaStream, OpenByNameGoesThroughTheFileSystem) {
    QuietLog log;
    TestFile store;
    int opened = 0, closed = 0;
    GetObjectModelServices().mMetaStream = MetaStream::Services::Of(
        [&](const String& name, int mode) -> FileInterface* {
            ++opened;
            if (name != "thing.testrec") return nullptr;
            if (mode == eFileMode_Write) store.Close();
            store.Seek(0, eSeek_Begin);
            return &store;
        },
        [&](FileInterface*) { ++closed; });
    TestRecord a = MakeRecord(6), b;
    MetaStream w;
    ASSERT_TRUE(w.Open("thing.testrec", MetaStream::eMetaStream_Write));
    ASSERT_TRUE(PerformMetaSerialize(&w, &a));
    ASSERT_TRUE(w.Close());
    MetaStream r;
    ASSERT_TRUE(r.Open("thing.testrec", MetaStream::eMetaStream_Read));
    EXPECT_EQ(r.GetName(), "thing.testrec");
    ASSERT_TRUE(PerformMetaSerialize(&r, &b));
    EXPECT_TRUE(r.Close());
    EXPECT_TRUE(PerformMeta_Equivalence(RecordDesc(), &a, &b));
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(closed, 2);
    MetaStream missing;
    EXPECT_FALSE(missing.Open("absent.testrec", MetaStream::eMetaStream_Read));
    EXPECT_TRUE(log.Contains("Could not open \"absent.testrec\""));
    GetObjectModelServices().mMetaStream = MetaStream::Services();
}

// A file system that only opens: its files count as closed, so a stream
// written by name is not reported as cut short.
TEST(MetaStream, AFileSystemWithoutCloseKeepsWhatWasWritten) {
    QuietLog log;
    TestFile store;
    GetObjectModelServices().mMetaStream.mOpenFile = [&](const String&, int) -> StreamInterface* { return &store; };
    TestRecord a = MakeRecord(3);
    MetaStream w;
    ASSERT_TRUE(w.Open("thing.testrec", MetaStream::eMetaStream_Write));
    ASSERT_TRUE(PerformMetaSerialize(&w, &a));
    EXPECT_TRUE(w.Close());
    EXPECT_FALSE(log.Contains("was not written completely"));
    EXPECT_GT(store.FileSize(), 0);
    GetObjectModelServices().mMetaStream = MetaStream::Services();
}

TEST(MetaStream, StoredLayoutThatContainsItselfEndsQuickly) {
    QuietLog log;
    // A record for TestLeaf whose stored members are four unblocked TestLeafs.
    std::vector<char> b;
    auto put = [&b](const void* p, size_t n) { b.insert(b.end(), (const char*)p, (const char*)p + n); };
    auto u32 = [&put](uint32_t v) { put(&v, 4); };
    auto u64 = [&put](uint64_t v) { put(&v, 8); };
    const uint64_t leaf = MetaClassDescription_Typed<TestLeaf>::GetMetaClassDescription()->mHash;
    u32(MetaStream::kMagic);
    u32(MetaStream::kHeaderVersion);
    u32(0);
    u32(1);
    u64(leaf);
    u32(0);   // a layout CRC that differs from the compiled one
    u32(4);
    for (int i = 0; i < 4; ++i) {
        u32(4);
        put("self", 4);
        u64(leaf);
        u32(MetaMemberFlag_NoBlock);
    }
    TestFile file;
    file.SetBytes(b);
    TestLeaf back;
    int bits = 0;
    EXPECT_FALSE(ReadObjects(file, &bits, &back));
    EXPECT_TRUE(bits & MetaStream::eMetaStreamError_Corrupt);
    EXPECT_TRUE(log.Contains("nested too deeply"));
}

namespace {
// One member of their own, so that each has a stream form; the stored
// layouts below differ from it.
template <int N>
struct Chain {
    int miOwn = 0;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc) { META_MEMBER(pDesc, Chain, miOwn); }
};
}  // namespace

// Stored layouts where each of three types holds 300 unblocked members of the
// next ask for 27 million empty members from 15 KB: the read stops early.
TEST(MetaStream, StoredLayoutsThatMultiplyWithoutDataAreCutShort) {
    QuietLog log;
    std::vector<char> b;
    auto put = [&b](const void* p, size_t n) { b.insert(b.end(), (const char*)p, (const char*)p + n); };
    auto u32 = [&put](uint32_t v) { put(&v, 4); };
    auto u64 = [&put](uint64_t v) { put(&v, 8); };
    const uint64_t types[] = {MetaClassDescription_Typed<Chain<0>>::GetMetaClassDescription()->mHash,
                              MetaClassDescription_Typed<Chain<1>>::GetMetaClassDescription()->mHash,
                              MetaClassDescription_Typed<Chain<2>>::GetMetaClassDescription()->mHash,
                              MetaClassDescription_Typed<Chain<3>>::GetMetaClassDescription()->mHash};
    const int kFanOut = 300;
    u32(MetaStream::kMagic);
    u32(MetaStream::kHeaderVersion);
    u32(0);
    u32(4);
    for (int level = 0; level < 4; ++level) {
        u64(types[level]);
        u32(0x12345678);   // differs from the compiled layout
        u32(level < 3 ? kFanOut : 0);
        for (int i = 0; level < 3 && i < kFanOut; ++i) {
            u32(1);
            put("m", 1);
            u64(types[level + 1]);
            u32(MetaMemberFlag_NoBlock);
        }
    }
    TestFile file;
    file.SetBytes(b);
    Chain<0> top;
    int bits = 0;
    EXPECT_FALSE(ReadObjects(file, &bits, &top));
    EXPECT_TRUE(bits & MetaStream::eMetaStreamError_Corrupt);
    EXPECT_TRUE(log.Contains("asks for more members and elements than it holds"));
}

namespace {

// A memory file that lends out none of its memory: the stream reads it through copies.
class CopyingFile : public TestFile {
public:
    const char* GetContiguousBytes(int, int, int& got) override {
        got = 0;
        return nullptr;
    }
};

}  // namespace

// Reads crossing the 64 KB chunks of a memory file give the bytes written, whether the stream
// reads them where the file keeps them or through copies; peeking shows the next bytes in one
// piece without taking them, and nothing at the end.
TEST(MetaStream, ReadsAcrossMemoryChunksAndPeeks) {
    std::vector<char> payload(3 * FileMemory::kChunkSize + 123);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = char(i * 7 + i / 251);
    for (const bool view : {true, false}) {
        SCOPED_TRACE(view ? "the file's memory" : "copies");
        std::unique_ptr<TestFile> file = view ? std::make_unique<TestFile>() : std::make_unique<CopyingFile>();
        {
            MetaStream w;
            ASSERT_TRUE(w.Open(Ptr<FileInterface>(file.get()), MetaStream::eMetaStream_Write));
            w.serialize_bytes(payload.data(), int(payload.size()));
            ASSERT_TRUE(w.Close());
        }
        file->Seek(0, eSeek_Begin);
        MetaStream r;
        ASSERT_TRUE(r.Open(Ptr<FileInterface>(file.get()), MetaStream::eMetaStream_Read));
        const int start = r.Tell();
        // Odd sizes: each chunk boundary falls inside a read, one read is larger than the window.
        std::vector<char> back;
        for (int n : {1, 3, 65530, 7, 70000, 13, 2, 60000, 1 << 20}) {
            const int take = std::min<int>(n, int(payload.size() - back.size()));
            std::vector<char> piece(static_cast<size_t>(take));
            r.serialize_bytes(piece.data(), take);
            back.insert(back.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(back, payload);
        EXPECT_EQ(r.GetErrorBits(), 0);

        r.Seek(start + 10);
        int got = 0;
        const char* p = r.PeekBytes(1 << 20, got);
        ASSERT_NE(p, nullptr);
        ASSERT_GT(got, 0);
        EXPECT_TRUE(std::equal(p, p + got, payload.begin() + 10));
        if (view) {
            EXPECT_EQ((start + 10 + got) % FileMemory::kChunkSize, 0) << "the piece ends with its chunk";
        }
        EXPECT_EQ(r.Tell(), start + 10) << "peeking takes nothing";
        uint32_t next = 0;
        r.serialize_uint32(next);
        EXPECT_EQ(std::memcmp(&next, payload.data() + 10, 4), 0);

        r.Seek(start + int(payload.size()) - 5);
        p = r.PeekBytes(100, got);
        EXPECT_EQ(got, 5);
        r.Advance(5);
        EXPECT_EQ(r.PeekBytes(100, got), nullptr);
        EXPECT_EQ(got, 0);
        EXPECT_TRUE(r.Close());
    }
}
