// CRC-32 (zlib's, reflected, continuing from a seed) and the case-folding
// CRC-64 (ECMA-182, MSB first, init 0, no final xor) behind Symbol.
#pragma once

#include <cstddef>
#include <cstdint>

unsigned long CRC32(unsigned long crc, const char* data, unsigned long len);

// Continues a CRC-64 over the lower-cased bytes of [data, data+len).
uint64_t CRC64_LowerCase(uint64_t crc, const char* data, size_t len);
// The same without case folding.
uint64_t CRC64(uint64_t crc, const char* data, size_t len);
