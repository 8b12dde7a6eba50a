// The main heap over a memory-mapped backing file.
// The file lives in $TMPDIR (else /tmp) and is unlinked at once, so it is
// private to the process and vanishes with it. Each growth step extends the
// file, reserves its blocks (a full disk fails the request instead of
// faulting later) and maps the new range as a further TLSF pool.
#include "Foundation/iPhoneHeap.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "Foundation/ConsoleBase.h"
#include "Foundation/CriticalSection.h"
#include "Foundation/TLSF.h"

namespace {

constexpr size_t kFirstSegment = size_t(16) << 20;
constexpr int    kMaxSegments  = 64;

struct Segment {
    char*  base;
    size_t size;
};

// Constant-initialised, so the heap works during static initialisation.
CRITICAL_SECTION sLock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
tlsf_t  sTLSF = nullptr;
int     sFile = -1;
size_t  sFileSize = 0;
size_t  sTotal = 0;
Segment sSegments[kMaxSegments];
int     sNumSegments = 0;
bool    sTriedFile = false;

int OpenBackingFile() {
    const char* dir = getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/qvheap-XXXXXX";
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) unlink(path.c_str());
    return fd;
}

// Maps `size` more bytes; anonymous memory when no backing file can be had.
char* MapSegment(size_t size) {
    if (!sTriedFile) {
        sTriedFile = true;
        sFile = OpenBackingFile();
    }
    if (sFile >= 0) {
        const off_t offset = off_t(sFileSize);
        if (posix_fallocate(sFile, offset, off_t(size)) != 0) return nullptr;
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, sFile, offset);
        if (p == MAP_FAILED) return nullptr;
        sFileSize += size;
        return (char*)p;
    }
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : (char*)p;
}

// Adds a pool that can serve at least `need` bytes. A TLSF search rounds a
// request up to the next size class (1/32 of its power of two), so the pool
// must be that much larger.
bool Grow(size_t request) {
    const size_t need = request + request / 16;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    size_t size = std::max({kFirstSegment, sTotal, need + tlsf_overhead() + page});
    size = std::min((size + page - 1) & ~(page - 1), size_t(iPhoneHeap::kMaxHeapSize) - sTotal);
    if (sNumSegments == kMaxSegments || size < need + tlsf_overhead()) return false;
    char* base = MapSegment(size);
    if (!base) {
        ConsoleMessage(0) << "iPhoneHeap::Grow: cannot map " << (unsigned long)size << " more bytes\n";
        return false;
    }
    const bool added = sTLSF ? tlsf_add_pool(sTLSF, base, size) : (sTLSF = tlsf_create(base, size)) != nullptr;
    assert(added);
    (void)added;
    sSegments[sNumSegments++] = {base, size};
    sTotal += size;
    return true;
}

bool Valid(long size) { return size >= 0 && size <= iPhoneHeap::kMaxHeapSize; }

}  // namespace

void* iPhoneHeap::Alloc(int size) { return AllocAligned(eHeapType_Default, size, 16); }

void* iPhoneHeap::AllocAligned(HeapType, long size, long align) {
    assert(align > 0 && (align & (align - 1)) == 0);
    if (!Valid(size) || !Valid(align)) return nullptr;
    ScopedCriticalSection lock(&sLock);
    void* p = sTLSF ? tlsf_memalign(sTLSF, size_t(align), size_t(size)) : nullptr;
    if (!p && Grow(size_t(size) + size_t(align) + 64)) p = tlsf_memalign(sTLSF, size_t(align), size_t(size));
    return p;
}

void iPhoneHeap::Free(void* block) {
    if (!block) return;
    ScopedCriticalSection lock(&sLock);
    assert(InHeap(block));
    tlsf_free(sTLSF, block);
}

int iPhoneHeap::DataSize(const void* block) { return (int)tlsf_block_size(block); }

long iPhoneHeap::GetHeapSize(HeapType) {
    ScopedCriticalSection lock(&sLock);
    if (!sTLSF) Grow(0);
    return long(sTotal);
}

void iPhoneHeap::Flush() {
    ConsoleMessage(1) << "*** iPhoneHeap::Flush()...\n";
    ScopedCriticalSection lock(&sLock);
    if (sFile < 0) return;
    for (int i = 0; i < sNumSegments; ++i) msync(sSegments[i].base, sSegments[i].size, MS_SYNC);
}

bool iPhoneHeap::InHeap(const void* block) {
    ScopedCriticalSection lock(&sLock);
    for (int i = 0; i < sNumSegments; ++i) {
        const Segment& s = sSegments[i];
        if (block >= s.base && block < s.base + s.size) return true;
    }
    return false;
}
