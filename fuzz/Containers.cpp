// Fuzzes reading containers from meta streams: the input is the body after a
// valid header for a record of container members, read with or without
// blocks (first byte) so damaged counts and lengths reach the containers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Containers/DArray.h"
#include "Containers/DCArray.h"
#include "Containers/DependencyLoader.h"
#include "Containers/List.h"
#include "Containers/Map.h"
#include "Containers/SArray.h"
#include "Containers/Set.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Vector.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

struct FuzzRecord {
    DCArray<String> mNames;
    Map<Symbol, DCArray<Vector3>> mPaths;
    Set<String> mTags;
    SArray<int, 3> mFixed;
    DArray<int> mCounts;
    List<float> mTimes;
    MultiMap<int, String> mLines;
    DependencyLoader<1> mDeps;
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        META_MEMBER(d, FuzzRecord, mNames);
        META_MEMBER(d, FuzzRecord, mPaths);
        META_MEMBER(d, FuzzRecord, mTags);
        META_MEMBER(d, FuzzRecord, mFixed);
        META_MEMBER(d, FuzzRecord, mCounts);
        META_MEMBER(d, FuzzRecord, mTimes);
        META_MEMBER(d, FuzzRecord, mLines);
        META_MEMBER(d, FuzzRecord, mDeps);
    }
};

class FuzzFile : public FileMemory {
public:
    explicit FuzzFile(bool blocking) : mbBlocking(blocking) {}
    bool HasBlocking() const override { return mbBlocking; }
    bool HasDebugStrings() const override { return mbBlocking; }

private:
    bool mbBlocking;
};

// The header a writer gives this record, for either file kind.
std::string Header(bool blocking) {
    FuzzFile file(blocking);
    FuzzRecord record;
    DCArray<Vector3> loose;
    MetaStream out;
    out.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write);
    PerformMetaSerialize(&out, &record);
    PerformMetaSerialize(&out, &loose);
    out.Close();
    file.Seek(0, eSeek_Begin);
    MetaStream in;
    in.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read);
    const int bodyStart = in.Tell();
    in.Close();
    std::string bytes((size_t)bodyStart, '\0');
    file.Seek(0, eSeek_Begin);
    file.Read(bytes.data(), bodyStart);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool sQuiet = [] {
        ConsoleBase::Get().SetEchoToStdErr(false);
        return true;
    }();
    (void)sQuiet;
    static const std::string sHeaders[2] = {Header(false), Header(true)};
    if (size == 0) return 0;
    const bool blocking = data[0] & 1;
    const std::string bytes = sHeaders[blocking] + std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    FuzzFile file(blocking);
    file.Write(bytes.data(), (int)bytes.size());
    file.Seek(0, eSeek_Begin);
    MetaStream in;
    if (!in.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) return 0;
    FuzzRecord record;
    DCArray<Vector3> loose;
    if (PerformMetaSerialize(&in, &record)) PerformMetaSerialize(&in, &loose);
    in.Close();
    return 0;
}
