// One-shot raw deflate and inflate (no zlib header, window bits -15) over
// whole buffers: the compressed form of archive chunks and tables.
#pragma once

// `destLen` holds the capacity on entry and the output length on success.
// Return zlib's codes: 0 on success; compress gives Z_BUF_ERROR when the
// output did not fit; uncompress gives Z_DATA_ERROR when the stream needs a
// dictionary or ends early.
int Q5ZlibCompress(unsigned char* dest, unsigned long* destLen, const unsigned char* source,
                   unsigned long sourceLen, int level);
int Q5ZlibUncompress(unsigned char* dest, unsigned long* destLen, const unsigned char* source,
                     unsigned long sourceLen);
