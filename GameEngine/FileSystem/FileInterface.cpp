// Default behaviour of the abstract file: flag queries, locking, and the
// generic whole-file copy and comparison.
#include "FileSystem/FileInterface.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

FileInterface::~FileInterface() = default;

FileInterface* FileInterface::Clone() { return nullptr; }
bool FileInterface::PrefetchRegion(int, int, int) { return false; }
int FileInterface::ReadAt(int64_t, char*, int) { return -1; }
int FileInterface::Flush() { return 0; }
String FileInterface::GetFilename() const { return mName; }
void FileInterface::SetFilename(const String& name) { mName = name; }
void FileInterface::SetFileType(FileFlags flags) { mFlags = flags; }
bool FileInterface::HasDebugStrings() const { return true; }
bool FileInterface::HasBlocking() const { return true; }
SymbolTable* FileInterface::GetSymbolTable() const { return nullptr; }
void FileInterface::Lock() { mLock.lock(); }
void FileInterface::Unlock() { mLock.unlock(); }
bool FileInterface::Validate() { return true; }
bool FileInterface::DoRetry() { return false; }

namespace {
struct AlignedFree {
    void operator()(char* p) const { ::operator delete[](p, std::align_val_t(32)); }
};
using AlignedBlock = std::unique_ptr<char[], AlignedFree>;

AlignedBlock AllocAligned(size_t size) {
    return AlignedBlock(static_cast<char*>(::operator new[](std::max<size_t>(size, 1), std::align_val_t(32))));
}
}  // namespace

int FileInterface::Copy(Ptr<FileInterface> destination) {
    if (!destination) return 0;
    const int64_t whole = FileSize();
    const int saved = Tell();
    // The result counts bytes in an int: a larger file is not copied in one block.
    if (whole <= 0 || whole > INT_MAX) return 0;
    const int size = (int)whole;
    AlignedBlock block = AllocAligned(size);
    Seek(0, eSeek_Begin);
    const int got = Read(block.get(), size);
    Seek(saved, eSeek_Begin);
    return got > 0 ? destination->Write(block.get(), got) : 0;
}

bool FileInterface::Compare(Ptr<FileInterface> other) {
    if (!other) return false;
    const int64_t size = FileSize();
    if (size != other->FileSize()) return false;
    constexpr int kHalf = 8192;
    AlignedBlock block = AllocAligned(16400);
    char* const mine = block.get();
    char* const theirs = block.get() + kHalf;

    const int savedMine = Tell();
    const int savedTheirs = other->Tell();
    Seek(0, eSeek_Begin);
    other->Seek(0, eSeek_Begin);
    bool equal = true;
    int64_t done = 0;
    while (done < size) {
        const int a = Read(mine, kHalf);
        const int b = other->Read(theirs, kHalf);
        if (a != b || (a <= 0) || std::memcmp(mine, theirs, a) != 0) {
            equal = false;
            break;
        }
        done += a;
    }
    Seek(savedMine, eSeek_Begin);
    other->Seek(savedTheirs, eSeek_Begin);
    return equal;
}
