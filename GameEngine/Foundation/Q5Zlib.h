// One-shot raw deflate and inflate (no zlib header, window bits -15) over
// whole buffers: the compressed form of archive chunks and tables. Streams
// whose inflated size is known exactly inflate through libdeflate.
#pragma once

// `destLen` holds the capacity on entry and the output length on success.
// Return zlib's codes: 0 on success; compress gives Z_BUF_ERROR when the
// output did not fit; uncompress gives Z_DATA_ERROR when the stream needs a
// dictionary or ends early.
int Q5ZlibCompress(unsigned char* dest, unsigned long* destLen, const unsigned char* source,
                   unsigned long sourceLen, int level);
int Q5ZlibUncompress(unsigned char* dest, unsigned long* destLen, const unsigned char* source,
                     unsigned long sourceLen);

// Inflates a raw stream that must produce exactly `destLen` bytes (a whole
// archive chunk), with one libdeflate decompressor per thread. Returns 0, or
// Z_DATA_ERROR for a damaged stream or one of another length, Z_MEM_ERROR
// when no decompressor could be made.
int Q5InflateWhole(unsigned char* dest, unsigned long destLen, const unsigned char* source,
                   unsigned long sourceLen);

// The zip and gzip CRC-32 of a buffer, continuing from `crc` (0 to start),
// through ISA-L's folding CRC (about four times libdeflate's on wide vectors).
unsigned int Q5Crc32(unsigned int crc, const unsigned char* data, unsigned long length);
