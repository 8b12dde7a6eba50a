// One-shot raw deflate and inflate over whole buffers (window bits -15, no
// zlib header or trailer), as archives store their tables and chunks.
#pragma once

// *destLen: in, the destination's capacity; out, the bytes produced.
// Returns Z_OK, Z_BUF_ERROR when the output did not suffice, else zlib's code.
int Q5ZlibCompress(unsigned char* dest, unsigned long* destLen, const unsigned char* source,
                   unsigned long sourceLen, int level);
// Returns Z_OK; Z_DATA_ERROR for a damaged stream, one that needs a dictionary
// or one whose input ends early; Z_BUF_ERROR when the output did not suffice.
int Q5ZlibUncompress(unsigned char* dest, unsigned long* destLen, const unsigned char* source,
                     unsigned long sourceLen);
