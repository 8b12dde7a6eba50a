// Software decoder for PVRTC1 (2 and 4 bits per pixel), which the desktop GL
// drivers cannot sample: levels are decoded to RGBA8 rows, top row first.
#pragma once

#include <cstddef>
#include <cstdint>

class JobManager_Async;

namespace PVRTCDecoder {

// Large levels are split across this job queue's workers (the caller takes a
// share); null, the default, decodes on the calling thread only.
void SetJobManager(JobManager_Async* jobs);

// Bytes of one level: at least 2 x 2 blocks of 8 bytes; a block covers 4 x 4
// pixels at 4 bits per pixel and 8 x 4 at 2.
size_t LevelSize(unsigned width, unsigned height, bool twoBpp);

// Decodes one level (power-of-two sides) from size bytes into width * height * 4
// bytes of RGBA. Levels smaller than 2 x 2 blocks are decoded at the padded size
// and cropped. Without hasAlpha (the RGB variant) alpha is 255. False, touching
// nothing, when a side is 0 or not a power of two or the data is short.
bool DecodeLevel(const uint8_t* data, size_t size, unsigned width, unsigned height, bool twoBpp,
                 bool hasAlpha, uint8_t* rgba);

// One level of a chain for DecodeLevels.
struct LevelData {
    const uint8_t* data;
    size_t size;
    unsigned width, height;
    uint8_t* rgba;
};

// Decodes several levels as DecodeLevel does, the 4-bpp ones all at once, so
// the job queue's workers go from one level to the next without a pause.
// False, touching nothing, when any level is refused.
bool DecodeLevels(const LevelData* levels, size_t count, bool twoBpp, bool hasAlpha);

}  // namespace PVRTCDecoder
