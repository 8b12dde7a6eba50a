// Raw-deflate wrappers over zlib's stream interface.
#include "FileSystem/Q5Zlib.h"

#include <zlib.h>

int Q5ZlibCompress(unsigned char* dest, unsigned long* destLen, const unsigned char* source,
                   unsigned long sourceLen, int level) {
    z_stream s = {};
    int err = deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (err != Z_OK) return err;
    s.next_in = const_cast<Bytef*>(source);
    s.avail_in = (uInt)sourceLen;
    s.next_out = dest;
    s.avail_out = (uInt)*destLen;
    err = deflate(&s, Z_FINISH);
    if (err != Z_STREAM_END) {
        deflateEnd(&s);
        return err == Z_OK ? Z_BUF_ERROR : err;
    }
    *destLen = s.total_out;
    return deflateEnd(&s);
}

int Q5ZlibUncompress(unsigned char* dest, unsigned long* destLen, const unsigned char* source,
                     unsigned long sourceLen) {
    z_stream s = {};
    s.next_in = const_cast<Bytef*>(source);
    s.avail_in = (uInt)sourceLen;
    int err = inflateInit2(&s, -15);
    if (err != Z_OK) return err;
    s.next_out = dest;
    s.avail_out = (uInt)*destLen;
    err = inflate(&s, Z_FINISH);
    if (err != Z_STREAM_END) {
        const bool inputEnded = s.avail_in == 0;
        inflateEnd(&s);
        if (err == Z_NEED_DICT || (err == Z_BUF_ERROR && inputEnded)) return Z_DATA_ERROR;
        return err == Z_OK ? Z_BUF_ERROR : err;
    }
    *destLen = s.total_out;
    return inflateEnd(&s);
}
