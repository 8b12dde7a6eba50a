// Threads as the engine sees them: the main-thread registration and each
// thread's scratch buffers. The temp buffer (1 MB) can be locked for
// exclusive use or handed out in marker-rewound pieces; the fast buffer is
// handed out the same way for per-frame data. Memory taken after a marker
// is given back by restoring the marker. The main thread owns both buffers;
// other threads have none.
#pragma once

class Thread {
public:
    static constexpr int kTempBufferSize = 1 << 20;
    static constexpr int kFastBufferSize = 256 << 10;

    // Registers the calling thread as the main thread and gives it its
    // buffers; the first call of the engine's start-up.
    static void  InitMainThread();
    static bool  IsMainThread();

    static bool  ExistsTempBuffer();
    static void* GetTempBuffer();
    // Bytes still free in the temp buffer.
    static int   GetTempBufferSize();
    static bool  IsTempBufferLocked();
    // Locks the temp buffer and returns its free part; null when there is
    // none or it is already locked.
    static void* LockTempBuffer();
    static void  ReleaseTempBuffer();

    // Pieces start 8-byte aligned; sizes are rounded up to 4 bytes. Null
    // when the buffer is missing, locked or full.
    static void* AllocTempBuffer(int size);
    static int   GetTempBufferMarker();
    static void  SetTempBufferMarker(int marker);

    static void* AllocFastBuffer(int size);
    static int   GetFastBufferMarker();
    static void  SetFastBufferMarker(int marker);
};
