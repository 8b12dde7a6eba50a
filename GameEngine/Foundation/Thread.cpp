// Main-thread registration and per-thread scratch buffers.
#include "Foundation/Thread.h"

#include <cassert>
#include <cstdint>
#include <pthread.h>

#include "Foundation/iPhoneHeap.h"

namespace {

struct ScratchBuffer {
    char* base = nullptr;
    int   size = 0;
    int   marker = 0;
};

struct ThreadBuffers {
    ScratchBuffer temp;
    ScratchBuffer fast;
    bool          tempLocked = false;
};

thread_local ThreadBuffers* tlBuffers = nullptr;
pthread_t sMainThread;
bool      sbHaveMainThread = false;

void Create(ScratchBuffer& b, int size) {
    b.base = (char*)iPhoneHeap::AllocAligned(eHeapType_Default, size, 32);
    b.size = b.base ? size : 0;
    b.marker = 0;
}

// Sizes are rounded up to 4 bytes in 64 bits, so a size near INT_MAX cannot wrap.
void* Take(ScratchBuffer& b, int size) {
    if (!b.base || size < 0) return nullptr;
    const int64_t start = ((int64_t)b.marker + 7) & ~(int64_t)7;
    const int64_t rounded = ((int64_t)size + 3) & ~(int64_t)3;
    if (start > b.size || rounded > b.size - start) return nullptr;
    b.marker = (int)(start + rounded);
    return b.base + start;
}

void Rewind(ScratchBuffer& b, int marker) {
    assert(marker >= 0 && marker <= b.size);
    b.marker = marker;
}

}  // namespace

void Thread::InitMainThread() {
    sMainThread = pthread_self();
    sbHaveMainThread = true;
    if (tlBuffers) return;
    tlBuffers = new ThreadBuffers;
    Create(tlBuffers->temp, kTempBufferSize);
    Create(tlBuffers->fast, kFastBufferSize);
}

bool Thread::IsMainThread() { return sbHaveMainThread && pthread_equal(pthread_self(), sMainThread); }

bool Thread::ExistsTempBuffer() { return tlBuffers && tlBuffers->temp.base; }

void* Thread::GetTempBuffer() { return tlBuffers ? tlBuffers->temp.base : nullptr; }

int Thread::GetTempBufferSize() {
    return tlBuffers ? tlBuffers->temp.size - tlBuffers->temp.marker : 0;
}

bool Thread::IsTempBufferLocked() { return tlBuffers && tlBuffers->tempLocked; }

void* Thread::LockTempBuffer() {
    if (!ExistsTempBuffer() || tlBuffers->tempLocked) return nullptr;
    tlBuffers->tempLocked = true;
    return tlBuffers->temp.base + tlBuffers->temp.marker;
}

void Thread::ReleaseTempBuffer() {
    if (tlBuffers) tlBuffers->tempLocked = false;
}

void* Thread::AllocTempBuffer(int size) {
    if (!tlBuffers || tlBuffers->tempLocked) return nullptr;
    return Take(tlBuffers->temp, size);
}

int Thread::GetTempBufferMarker() { return tlBuffers ? tlBuffers->temp.marker : 0; }

void Thread::SetTempBufferMarker(int marker) {
    if (tlBuffers) Rewind(tlBuffers->temp, marker);
}

void* Thread::AllocFastBuffer(int size) { return tlBuffers ? Take(tlBuffers->fast, size) : nullptr; }

int Thread::GetFastBufferMarker() { return tlBuffers ? tlBuffers->fast.marker : 0; }

void Thread::SetFastBufferMarker(int marker) {
    if (tlBuffers) Rewind(tlBuffers->fast, marker);
}
