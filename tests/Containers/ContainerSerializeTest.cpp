// The stream form of every container family: counts, element order, map key
// order, SArray without a count, reading appends, and damaged counts.
#include "ConsoleCapture.h"
#include <gtest/gtest.h>

#include "Containers/DArray.h"
#include "Containers/DCArray.h"
#include "Containers/Deque.h"
#include "Containers/List.h"
#include "Containers/Map.h"
#include "Containers/SArray.h"
#include "Containers/Set.h"
#include "Containers/Stack.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Vector.h"
#include "StreamTestUtil.h"

namespace {

using QuietConsole = ConsoleCapture;

// Writes obj, checks the body bytes, reads it back into a fresh object.
template <class T>
T RoundTrip(T& obj, const std::string& body) {
    PlainMemoryFile file;
    EXPECT_TRUE(WriteObject(file, obj));
    EXPECT_TRUE(EndsWith(FileBytes(file), body)) << "body differs";
    T back;
    EXPECT_TRUE(ReadObject(file, back));
    return back;
}

}  // namespace

TEST(ContainerSerialize, DCArrayIsCountThenElements) {
    DCArray<int> a;
    for (int v : {7, -1, 300}) a.Push_Back(v);
    DCArray<int> back = RoundTrip(a, U32(3) + U32(7) + U32(0xFFFFFFFF) + U32(300));
    EXPECT_TRUE(DCArray<int>::Equivalent(a, back));

    DCArray<String> s;
    s.Push_Back("ab");
    s.Push_Back("");
    DCArray<String> sback = RoundTrip(s, U32(2) + Str("ab") + Str(""));
    ASSERT_EQ(sback.GetSize(), 2);
    EXPECT_EQ(sback[0], "ab");
}

TEST(ContainerSerialize, EmptyContainersAreJustTheCount) {
    DCArray<int> a;
    EXPECT_EQ(RoundTrip(a, U32(0)).GetSize(), 0);
    Map<String, int> m;
    EXPECT_EQ(RoundTrip(m, U32(0)).size(), 0u);
}

TEST(ContainerSerialize, MapIsKeyThenValueInKeyOrder) {
    Map<String, int> m;
    m["pear"] = 3;
    m["apple"] = 1;
    m["fig"] = 2;
    Map<String, int> back = RoundTrip(m, U32(3) + Str("apple") + U32(1) + Str("fig") + U32(2) + Str("pear") + U32(3));
    EXPECT_TRUE((Map<String, int>::Equivalent(m, back)));
}

TEST(ContainerSerialize, MultiMapKeepsDuplicateKeys) {
    MultiMap<int, int> m;
    m.emplace(2, 20);
    m.emplace(1, 10);
    m.emplace(2, 21);
    MultiMap<int, int> back = RoundTrip(m, U32(3) + U32(1) + U32(10) + U32(2) + U32(20) + U32(2) + U32(21));
    EXPECT_EQ(back.size(), 3u);
    EXPECT_EQ(*back.ValueAtKey(2), 20);
}

TEST(ContainerSerialize, SetIsCountThenElementsInSetOrder) {
    Set<Symbol> set;
    const Symbol a("a"), abc("abc"), scene("Scene: Transient");
    set.insert(scene);
    set.insert(a);
    set.insert(abc);
    // Symbols order by their 64-bit values: "a" 0x548F…, "abc" 0x6650…, "Scene: Transient" 0xC120….
    Set<Symbol> back = RoundTrip(set, U32(3) + U64(a.GetCRC()) + U64(abc.GetCRC()) + U64(scene.GetCRC()));
    EXPECT_TRUE(back.Contains(scene));
    EXPECT_EQ(back.size(), 3u);

    Set<String> names;
    names.insert("b");
    names.insert("a");
    EXPECT_TRUE(RoundTrip(names, U32(2) + Str("a") + Str("b")).Contains("b"));
}

TEST(ContainerSerialize, SArrayHasNoCount) {
    SArray<int, 3> a;
    a[0] = 4;
    a[1] = 5;
    a[2] = 6;
    SArray<int, 3> back = RoundTrip(a, U32(4) + U32(5) + U32(6));
    EXPECT_EQ(back[2], 6);
}

TEST(ContainerSerialize, SequencesAreCountThenElementsInOrder) {
    const std::string body = U32(3) + U32(1) + U32(2) + U32(3);
    DArray<int> d;
    Deque<int> q;
    List<int> l;
    Stack<int> st;
    for (int v : {1, 2, 3}) {
        d.Push_Back(v);
        q.push_back(v);
        l.push_back(v);
        st.push(v);
    }
    EXPECT_EQ(RoundTrip(d, body)[2], 3);
    EXPECT_EQ(RoundTrip(q, body).back(), 3);
    EXPECT_EQ(RoundTrip(l, body).back(), 3);
    EXPECT_EQ(RoundTrip(st, body).top(), 3);
}

TEST(ContainerSerialize, NestedContainersAndDebugStrings) {
    Map<Symbol, DCArray<String>> m;
    m[Symbol("x")].Push_Back("one");
    FileMemory file;  // carries debug strings: a String follows every Symbol
    ASSERT_TRUE(WriteObject(file, m));
    EXPECT_TRUE(EndsWith(FileBytes(file), U32(1) + U64(Symbol("x").GetCRC()) + Str("") + U32(1) + Str("one")));
    Map<Symbol, DCArray<String>> back;
    ASSERT_TRUE(ReadObject(file, back));
    ASSERT_NE(back.ValueAtKey(Symbol("x")), nullptr);
    EXPECT_EQ((*back.ValueAtKey(Symbol("x")))[0], "one");
}

TEST(ContainerSerialize, Vector3ArrayBulkMatchesElementForm) {
    DCArray<Vector3> a;
    for (int i = 0; i < 25; ++i) a.Push_Back(Vector3((float)i, 0.5f * (float)i, -1.0f));
    std::string body = U32(25);
    for (const Vector3& v : a) body += F32(v.x) + F32(v.y) + F32(v.z);
    DCArray<Vector3> back = RoundTrip(a, body);
    ASSERT_EQ(back.GetSize(), 25);
    EXPECT_EQ(back[24].y, 12.0f);
    EXPECT_TRUE(DCArray<Vector3>::Equivalent(a, back));
}

// Arrays read into a non-empty target append after what is there.
TEST(ContainerSerialize, ReadingIntoAnArrayAppends) {
    DCArray<int> src;
    src.Push_Back(5);
    src.Push_Back(6);
    PlainMemoryFile file;
    ASSERT_TRUE(WriteObject(file, src));
    DCArray<int> target;
    target.Push_Back(1);
    ASSERT_TRUE(ReadObject(file, target));
    ASSERT_EQ(target.GetSize(), 3);
    EXPECT_EQ(target[0], 1);
    EXPECT_EQ(target[2], 6);

    DCArray<Vector3> vsrc, vtarget;
    vsrc.Push_Back(Vector3(1, 2, 3));
    vsrc.Push_Back(Vector3(4, 5, 6));
    vtarget.Push_Back(Vector3(9, 9, 9));
    PlainMemoryFile vfile;
    ASSERT_TRUE(WriteObject(vfile, vsrc));
    ASSERT_TRUE(ReadObject(vfile, vtarget));
    ASSERT_EQ(vtarget.GetSize(), 3);
    EXPECT_EQ(vtarget[0].x, 9.0f);
    EXPECT_EQ(vtarget[2].z, 6.0f);
}

// A count the stream cannot hold fails the read with the corrupt bit and a
// message naming the container type; nothing is allocated for it.
TEST(ContainerSerialize, DamagedCountsFail) {
    struct Case { uint32_t count; const char* why; };
    const Case cases[] = {{0x7FFFFFFF, "huge"}, {0x80000000u, "negative"}, {3, "one element short"}};
    for (const Case& c : cases) {
        QuietConsole console;
        DCArray<int> a;
        a.Push_Back(1);
        a.Push_Back(2);
        PlainMemoryFile file;
        ASSERT_TRUE(WriteObject(file, a));
        std::string bytes = FileBytes(file);
        const size_t countAt = bytes.size() - 12;
        bytes.replace(countAt, 4, U32(c.count));
        PlainMemoryFile damaged;
        damaged.Write(bytes.data(), (int)bytes.size());
        damaged.Seek(0, eSeek_Begin);
        MetaStream stream;
        ASSERT_TRUE(stream.Open(Ptr<FileInterface>(&damaged), MetaStream::eMetaStream_Read)) << c.why;
        DCArray<int> back;
        EXPECT_FALSE(PerformMetaSerialize(&stream, &back)) << c.why;
        EXPECT_TRUE(stream.GetErrorBits() & MetaStream::eMetaStreamError_Corrupt) << c.why;
        EXPECT_TRUE(console.Contains("DCArray<int>")) << c.why;
        EXPECT_LE(back.GetCapacity(), 3) << c.why;
        stream.Close();
    }
}

TEST(ContainerSerialize, DamagedBulkArrayFailsWithoutPartialElements) {
    QuietConsole console;
    DCArray<Vector3> a;
    for (int i = 0; i < 4; ++i) a.Push_Back(Vector3(1, 2, 3));
    PlainMemoryFile file;
    ASSERT_TRUE(WriteObject(file, a));
    std::string bytes = FileBytes(file);
    bytes.resize(bytes.size() - 6);  // the last element cut short
    PlainMemoryFile damaged;
    damaged.Write(bytes.data(), (int)bytes.size());
    DCArray<Vector3> back;
    EXPECT_FALSE(ReadObject(damaged, back));
    EXPECT_EQ(back.GetSize(), 0);
}

namespace {

struct Holder {
    int mA = 0;
    DCArray<int> mList;
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        META_MEMBER(d, Holder, mA);
        META_MEMBER(d, Holder, mList);
    }
};

}  // namespace

// As a member, a container sits in its own block: the size word counts itself.
TEST(ContainerSerialize, ContainerMemberIsBlocked) {
    Holder h;
    h.mA = 9;
    h.mList.Push_Back(4);
    FileMemory file;
    ASSERT_TRUE(WriteObject(file, h));
    EXPECT_TRUE(EndsWith(FileBytes(file), U32(9) + U32(12) + U32(1) + U32(4)));
    Holder back;
    ASSERT_TRUE(ReadObject(file, back));
    EXPECT_EQ(back.mA, 9);
    ASSERT_EQ(back.mList.GetSize(), 1);
    EXPECT_EQ(back.mList[0], 4);
}

namespace {

struct Pointee {};
void PtrModifyRefCount(Pointee*, int) {}

}  // namespace

// Pointers are never written: an array of them stores only its count.
TEST(ContainerSerialize, PointerElementsAreNotWritten) {
    Pointee p;
    List<Ptr<Pointee>> list;
    list.push_back(Ptr<Pointee>(&p));
    list.push_back(Ptr<Pointee>(&p));
    List<Ptr<Pointee>> back = RoundTrip(list, U32(2));
    EXPECT_EQ(back.size(), 2u);
    EXPECT_EQ(back.front().get(), nullptr);
}

namespace {

// Writes its 4 bytes, but reports failure when marked.
struct Flaky {
    int mValue = 0;
    bool mbFail = false;
    static MetaOpResult Serialize(void* obj, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
        auto* f = static_cast<Flaky*>(obj);
        static_cast<MetaStream*>(ud)->serialize_int(f->mValue);
        return f->mbFail ? eMetaOp_Fail : eMetaOp_Succeed;
    }
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        d->mFlags |= MetaFlag_NoBlock;
        d->InstallSpecializedMetaOperation(eMetaOpSerialize, Serialize);
    }
};

}  // namespace

// A failing element still leaves every element in the stream, as the count says.
TEST(ContainerSerialize, WritingGoesOnPastAFailingElement) {
    QuietConsole console;
    DCArray<Flaky> a;
    for (int v : {1, 2, 3}) a.Push_Back(Flaky{v, v == 1});
    PlainMemoryFile file;
    EXPECT_FALSE(WriteObject(file, a));
    EXPECT_TRUE(EndsWith(FileBytes(file), U32(3) + U32(1) + U32(2) + U32(3)));
}

// Elements of never-serialized types take no bytes: a stream cannot make more
// of them than its own size accounts for, however many containers claim them.
TEST(ContainerSerialize, PointerElementsWithoutDataAreBoundedByTheStream) {
    QuietConsole console;
    List<Ptr<Pointee>> big;
    for (int i = 0; i < 60000; ++i) big.push_back(nullptr);
    PlainMemoryFile file;
    MetaStream out;
    ASSERT_TRUE(out.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(PerformMetaSerialize(&out, &big));
    ASSERT_TRUE(out.Close());
    EXPECT_LT(file.FileSize(), 64);

    file.Seek(0, eSeek_Begin);
    MetaStream in;
    ASSERT_TRUE(in.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read));
    List<Ptr<Pointee>> back;
    EXPECT_TRUE(PerformMetaSerialize(&in, &back));
    EXPECT_EQ(back.size(), 60000u);
    List<Ptr<Pointee>> more;
    EXPECT_FALSE(PerformMetaSerialize(&in, &more));
    EXPECT_TRUE(in.GetErrorBits() & MetaStream::eMetaStreamError_Corrupt);
    EXPECT_TRUE(console.Contains("more members and elements than it holds"));
    in.Close();
}
