// Reads arbitrary bytes as a meta stream holding a tree of registered test
// records: any input must fail or succeed cleanly, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FileSystem/FileMemory.h"
#include "Foundation/BinaryBuffer.h"
#include "Foundation/Color.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Transform.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

struct FuzzLeaf {
    float   mWeight = 0;
    bool    mbOn = false;
    Vector3 mPos{};
    Symbol  mName;
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        META_MEMBER(d, FuzzLeaf, mWeight);
        META_MEMBER(d, FuzzLeaf, mbOn);
        META_MEMBER(d, FuzzLeaf, mPos);
        META_MEMBER(d, FuzzLeaf, mName);
    }
};

// A list of leaves with its own Serialize, checked the way containers check counts.
struct FuzzLeaves {
    std::vector<FuzzLeaf> mItems;
    static MetaOpResult Serialize(void* obj, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
        MetaStream* s = static_cast<MetaStream*>(ud);
        auto& items = static_cast<FuzzLeaves*>(obj)->mItems;
        int count = (int)items.size();
        s->serialize_int(count);
        if (s->IsRead() && !s->CheckCount(count, 1, "FuzzLeaves")) return eMetaOp_Fail;
        if (s->IsRead()) items.resize(count);
        bool ok = true;
        for (FuzzLeaf& e : items) ok = PerformMetaSerialize(s, &e) && ok;
        return ok ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        d->InstallSpecializedMetaOperation(eMetaOpSerialize, Serialize);
    }
};

struct FuzzBase {
    int    miId = 0;
    String mLabel;
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        META_MEMBER(d, FuzzBase, miId);
        META_MEMBER(d, FuzzBase, mLabel);
    }
};

struct FuzzRoot : FuzzBase {
    Transform  mXform;
    Color      mColor{};
    FuzzLeaf   mLeaf;
    FuzzLeaves mLeaves;
    String     mText;
    BinaryBuffer mBlob;
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        META_BASECLASS(d, FuzzRoot, FuzzBase);
        META_MEMBER(d, FuzzRoot, mXform);
        META_MEMBER(d, FuzzRoot, mColor);
        META_MEMBER(d, FuzzRoot, mLeaf);
        META_MEMBER(d, FuzzRoot, mLeaves);
        META_MEMBER(d, FuzzRoot, mText);
        META_MEMBER(d, FuzzRoot, mBlob);
    }
};

class FuzzFile : public FileMemory {
public:
    explicit FuzzFile(bool blocking, bool debug) : mbBlocking(blocking), mbDebug(debug) {}
    bool HasBlocking() const override { return mbBlocking; }
    bool HasDebugStrings() const override { return mbDebug; }

private:
    bool mbBlocking, mbDebug;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool sQuiet = (ConsoleBase::Get().SetEchoToStdErr(false), true);
    (void)sQuiet;
    if (size < 1) return 0;
    // The first byte picks the file's answers; the rest is the stream.
    FuzzFile file((data[0] & 1) != 0, (data[0] & 2) != 0);
    file.Write(reinterpret_cast<const char*>(data + 1), (int)(size - 1));
    file.Seek(0, eSeek_Begin);
    MetaStream s;
    if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) return 0;
    FuzzRoot a, b;
    PerformMetaSerialize(&s, &a);
    PerformMetaSerialize(&s, &b);
    s.Close();
    return 0;
}

// Writes the seed files (built by the tests' writer, not by the fuzzer).
#ifdef QV_FUZZ_WRITE_SEEDS
#include <cstdio>
int main() {
    for (int variant = 0; variant < 4; ++variant) {
        FuzzFile file(variant & 1, variant & 2);
        FuzzRoot r;
        r.miId = 5;
        r.mLabel = "seed";
        r.mText = "text";
        r.mBlob.SetData(5, "bytes");
        r.mLeaves.mItems.resize(variant + 1);
        MetaStream s;
        s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write);
        PerformMetaSerialize(&s, &r);
        PerformMetaSerialize(&s, &r);
        s.Close();
        std::vector<char> bytes(file.FileSize());
        file.Seek(0, eSeek_Begin);
        file.Read(bytes.data(), (int)bytes.size());
        char name[64];
        std::snprintf(name, sizeof(name), "seed%d", variant);
        FILE* f = std::fopen(name, "wb");
        const char flags = (char)variant;
        std::fwrite(&flags, 1, 1, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}
#endif
