// Stream forms of the foundation records: byte blobs, ids, task owners and
// transforms by member; a type with no stream form fails loudly both ways.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FileSystem/FileMemory.h"
#include "Foundation/BinaryBuffer.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Octree_Triangles.h"
#include "Foundation/TaskOwner.h"
#include "Foundation/Transform.h"
#include "Foundation/UID.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

struct Log {
    std::vector<std::string> lines;
    int id;
    Log() {
        ConsoleBase::Get().SetEchoToStdErr(false);
        id = ConsoleBase::Get().AddListener([this](const ConsoleBase::Line& l) { lines.push_back(l.mText); });
    }
    ~Log() { ConsoleBase::Get().RemoveListener(id); }
    bool Has(const std::string& part) const {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

// A memory file holding one stream; the body is what follows the header.
struct StreamFile {
    FileMemory file;
    StreamFile() { file.SetFilename("forms.test"); }

    template <class T>
    bool Write(T* obj) {
        file.Close();
        MetaStream s;
        if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write)) return false;
        const bool ok = PerformMetaSerialize(&s, obj);
        return s.Close() && ok;
    }
    template <class T>
    bool Read(T* obj, int* bits = nullptr) {
        file.Seek(0, eSeek_Begin);
        MetaStream s;
        if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) return false;
        const bool ok = PerformMetaSerialize(&s, obj);
        if (bits) *bits = s.GetErrorBits();
        return s.Close() && ok;
    }
    std::string Bytes() {
        std::string out((size_t)file.FileSize(), '\0');
        file.Seek(0, eSeek_Begin);
        file.Read(out.data(), (int)out.size());
        return out;
    }
    size_t HeaderSize() {
        file.Seek(0, eSeek_Begin);
        MetaStream s;
        if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) return 0;
        const size_t at = (size_t)s.Tell();
        s.Close();
        return at;
    }
    std::string Body() { return Bytes().substr(HeaderSize()); }
    void SetBody(const std::string& body) {
        const std::string header = Bytes().substr(0, HeaderSize());
        file.Close();
        const std::string all = header + body;
        file.Write(all.data(), (int)all.size());
        file.Seek(0, eSeek_Begin);
    }
};

std::string Int32(int v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

TEST(StreamForms, BinaryBufferIsASigned32BitCountThenTheBytes) {
    MetaStream::Initialize();
    for (const std::string& payload : {std::string(), std::string("hello"), std::string(70000, '\x5a')}) {
        BinaryBuffer out;
        out.SetData((int)payload.size(), payload.data());
        StreamFile f;
        ASSERT_TRUE(f.Write(&out));
        EXPECT_EQ(f.Body(), Int32((int)payload.size()) + payload);
        BinaryBuffer back;
        back.SetData(3, "old");
        int bits = -1;
        ASSERT_TRUE(f.Read(&back, &bits));
        EXPECT_EQ(bits, 0);
        EXPECT_EQ(back, out);
    }
}

TEST(StreamForms, BinaryBufferWithABadCountFailsAndStaysEmpty) {
    MetaStream::Initialize();
    Log log;
    BinaryBuffer out;
    out.SetData(4, "abcd");
    struct Case { const char* what; std::string body; };
    const Case cases[] = {
        {"negative", Int32(-1) + "abcd"},
        {"past the data", Int32(0x7FFFFFFF) + "abcd"},
        {"one short", Int32(5) + "abcd"},
        {"no count", std::string("ab")},
    };
    for (const Case& c : cases) {
        StreamFile f;
        ASSERT_TRUE(f.Write(&out));
        f.SetBody(c.body);
        BinaryBuffer back;
        int bits = 0;
        EXPECT_FALSE(f.Read(&back, &bits)) << c.what;
        EXPECT_TRUE(bits & MetaStream::eMetaStreamError_Corrupt) << c.what;
        EXPECT_EQ(back.GetDataSize(), 0) << c.what;
    }
}

// Each base keeps its members: an id of 42 must come back as 42.
struct IdHolder : public UID::Owner, public UID::Generator, public TaskOwner {
    int miAfter = 0;
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        META_BASECLASS(d, IdHolder, UID::Owner);
        META_BASECLASS(d, IdHolder, UID::Generator);
        META_BASECLASS(d, IdHolder, TaskOwner);
        META_MEMBER(d, IdHolder, miAfter);
    }
};

TEST(StreamForms, IdsAndTaskIdsRoundTripThroughTheirBases) {
    MetaStream::Initialize();
    struct Case { const MetaClassDescription* desc; const char* type; const char* member; };
    const Case members[] = {
        {MetaClassDescription_Typed<UID::Owner>::GetMetaClassDescription(), "UID::Owner", "miUniqueID"},
        {MetaClassDescription_Typed<UID::Generator>::GetMetaClassDescription(), "UID::Generator", "miNextUniqueID"},
        {MetaClassDescription_Typed<TaskOwner>::GetMetaClassDescription(), "TaskOwner", "mTaskID"},
    };
    for (const Case& c : members) {
        EXPECT_EQ(c.desc->GetToolDescriptionName(), c.type);
        const MetaMemberDescription* m = c.desc->GetMemberDescription(c.member);
        ASSERT_NE(m, nullptr) << c.member;
        EXPECT_EQ(m->GetMemberClassDescription(), MetaClassDescription_Typed<int>::GetMetaClassDescription());
    }
    IdHolder out;
    out.miUniqueID = 42;
    out.miNextUniqueID = 1000;
    out.mTaskID = 7;
    out.miAfter = -3;
    StreamFile f;
    ASSERT_TRUE(f.Write(&out));
    IdHolder back;
    ASSERT_TRUE(f.Read(&back));
    EXPECT_EQ(back.miUniqueID, 42);
    EXPECT_EQ(back.miNextUniqueID, 1000);
    EXPECT_EQ(back.mTaskID, 7);
    EXPECT_EQ(back.miAfter, -3);
    EXPECT_EQ(PerformMetaOperation(&back, MetaClassDescription_Typed<TaskOwner>::GetMetaClassDescription(), nullptr,
                                   eMetaOpAddToPanel, nullptr, nullptr),
              eMetaOp_Succeed);
}

// An earlier layout of the transform: the same members in another order.
struct TransformTranslationFirst {
    Vector3    mTrans;
    Quaternion mRot;
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        META_MEMBER(d, TransformTranslationFirst, mTrans);
        META_MEMBER(d, TransformTranslationFirst, mRot);
    }
};
}  // namespace
META_TYPE_NAME(TransformTranslationFirst, "Transform")
namespace {

TEST(StreamForms, TransformIsItsMembersInTheSevenFloatsItAlwaysHad) {
    MetaStream::Initialize();
    const MetaClassDescription* d = MetaClassDescription_Typed<Transform>::GetMetaClassDescription();
    ASSERT_NE(d->GetMemberDescription("mRot"), nullptr);
    ASSERT_NE(d->GetMemberDescription("mTrans"), nullptr);
    EXPECT_EQ(d->GetMemberDescription("mRot")->GetMemberClassDescription(),
              MetaClassDescription_Typed<Quaternion>::GetMetaClassDescription());
    EXPECT_EQ(d->GetMemberDescription("mTrans")->mOffset, 16);

    Transform out(Quaternion(0.1f, 0.2f, 0.3f, 0.9f), Vector3(4, 5, 6));
    StreamFile f;
    ASSERT_TRUE(f.Write(&out));
    const float floats[7] = {0.1f, 0.2f, 0.3f, 0.9f, 4, 5, 6};
    EXPECT_EQ(f.Body(), std::string(reinterpret_cast<const char*>(floats), sizeof(floats)));
    Transform back = Transform::kZero;
    ASSERT_TRUE(f.Read(&back));
    EXPECT_EQ(back, out);

    TransformTranslationFirst old;
    old.mTrans = Vector3(7, 8, 9);
    old.mRot = Quaternion(0, 1, 0, 0);
    StreamFile older;
    ASSERT_TRUE(older.Write(&old));
    Transform fromOld;
    ASSERT_TRUE(older.Read(&fromOld));
    EXPECT_EQ(fromOld.mTrans, Vector3(7, 8, 9));
    EXPECT_EQ(fromOld.mRot, Quaternion(0, 1, 0, 0));
}

// "Formless" as written by a program that gave it a member, and as this one
// knows it: with neither members nor a Serialize of its own.
struct FormlessV1 {
    int mValue = 5;
    static void InternalGetMetaClassDescription(MetaClassDescription* d) { META_MEMBER(d, FormlessV1, mValue); }
};
struct Formless {
    int mHidden = 0;
};
}  // namespace
META_TYPE_NAME(FormlessV1, "Formless")
META_TYPE_NAME(Formless, "Formless")
namespace {

TEST(StreamForms, ATypeWithNoStreamFormFailsTheWriteAndTheReadWithItsName) {
    MetaStream::Initialize();
    {
        Log log;
        Octree_Triangles octree;
        octree.mNumIndexBuffers = 1;
        StreamFile f;
        EXPECT_FALSE(f.Write(&octree));
        EXPECT_TRUE(log.Has("\"Octree_Triangles\" has no stream form; it cannot be written"));
    }
    {
        Log log;
        Formless formless;
        StreamFile f;
        EXPECT_FALSE(f.Write(&formless));
        EXPECT_TRUE(log.Has("\"Formless\" has no stream form; it cannot be written"));
    }
    {
        Log log;
        FormlessV1 written;
        StreamFile f;
        ASSERT_TRUE(f.Write(&written));
        Formless back;
        int bits = 0;
        EXPECT_FALSE(f.Read(&back, &bits));
        EXPECT_TRUE(bits & MetaStream::eMetaStreamError_Corrupt);
        EXPECT_TRUE(log.Has("\"Formless\" has no stream form; it cannot be read"));
    }
}

}  // namespace
