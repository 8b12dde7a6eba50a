// Inside the audio kit: file access through the callbacks and the decoders
// that turn a file into 16-bit mono frames.
#pragma once

#include <cstdint>

#include "Audio/Kit/AudioKit.h"

namespace AudioKit {

// One open file seen through a set of callbacks. Positions are relative to
// the creation's file offset; the kit tracks them because the callbacks have
// no tell.
class KitFile {
public:
    Result Open(const char* name, FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
                FileSeekCallback seek, unsigned int offset);
    void   Close();
    // Bytes read; fewer at the end of the file or on an error.
    unsigned int Read(void* buffer, unsigned int bytes);
    bool   Seek(unsigned int pos);
    unsigned int Tell() const { return mPos; }
    // Bytes from the offset to the end (0 when the file is shorter).
    unsigned int Size() const { return mSize > mOffset ? mSize - mOffset : 0; }
    bool   IsOpen() const { return mbOpen; }

private:
    FileCloseCallback mClose = nullptr;
    FileReadCallback  mRead = nullptr;
    FileSeekCallback  mSeek = nullptr;
    void*        mpHandle = nullptr;
    void*        mpUserData = nullptr;
    unsigned int mSize = 0;
    unsigned int mOffset = 0;
    unsigned int mPos = 0;
    bool         mbOpen = false;
};

// A decoder: reads frames in order, seeks to a frame, knows its length.
class SoundSource {
public:
    virtual ~SoundSource() = default;
    // Reads up to `frames` mono frames; fewer only at the end or on damage.
    virtual int  Read(int16_t* out, int frames) = 0;
    virtual bool Seek(uint32_t frame) = 0;

    KitFile  mFile;
    uint32_t mFrames = 0;   // length in frames
    int      mRate = 0;
};

// Makes the decoder for an open file (the file moves into the decoder), or
// fails with a result; `sys` gives the memory.
Result CreateSource(System* sys, KitFile& file, uint32_t mode, const CreateSoundExInfo* exinfo, SoundSource** out);
void   DestroySource(System* sys, SoundSource* source);

}  // namespace AudioKit
