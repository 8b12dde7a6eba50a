// Software decoder for PVRTC1 (2 and 4 bits per pixel), which the desktop GL
// drivers cannot sample: levels are decoded to RGBA8 rows, top row first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace PVRTCDecoder {

// Bytes of one level: at least 2 x 2 blocks of 8 bytes; a block covers 4 x 4
// pixels at 4 bits per pixel and 8 x 4 at 2.
size_t LevelSize(unsigned width, unsigned height, bool twoBpp);

// Decodes one level (power-of-two sides) from size bytes into width * height * 4
// bytes of RGBA. Levels smaller than 2 x 2 blocks are decoded at the padded size
// and cropped. Without hasAlpha (the RGB variant) alpha is 255. False, touching
// nothing, when a side is 0 or not a power of two or the data is short.
bool DecodeLevel(const uint8_t* data, size_t size, unsigned width, unsigned height, bool twoBpp,
                 bool hasAlpha, uint8_t* rgba);

}  // namespace PVRTCDecoder
