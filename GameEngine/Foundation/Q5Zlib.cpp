// Raw deflate and inflate through zlib; whole-size inflates through libdeflate;
// CRCs through ISA-L.
#include "Foundation/Q5Zlib.h"

#include <climits>
#include <memory>

#include <isa-l/crc.h>
#include <libdeflate.h>
#include <zlib.h>

static constexpr int kRawWindowBits = -15;

int Q5ZlibCompress(unsigned char* dest, unsigned long* destLen, const unsigned char* source,
                   unsigned long sourceLen, int level) {
    if (sourceLen > UINT_MAX || *destLen > UINT_MAX) return Z_BUF_ERROR;
    z_stream s = {};
    int err = deflateInit2(&s, level, Z_DEFLATED, kRawWindowBits, 8, Z_DEFAULT_STRATEGY);
    if (err != Z_OK) return err;
    s.next_in = const_cast<unsigned char*>(source);
    s.avail_in = unsigned(sourceLen);
    s.next_out = dest;
    s.avail_out = unsigned(*destLen);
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
    if (sourceLen > UINT_MAX || *destLen > UINT_MAX) return Z_BUF_ERROR;
    z_stream s = {};
    s.next_in = const_cast<unsigned char*>(source);
    s.avail_in = unsigned(sourceLen);
    int err = inflateInit2(&s, kRawWindowBits);
    if (err != Z_OK) return err;
    s.next_out = dest;
    s.avail_out = unsigned(*destLen);
    err = inflate(&s, Z_FINISH);
    if (err != Z_STREAM_END) {
        inflateEnd(&s);
        if (err == Z_NEED_DICT || (err == Z_BUF_ERROR && s.avail_in == 0)) return Z_DATA_ERROR;
        return err;
    }
    *destLen = s.total_out;
    return inflateEnd(&s);
}

namespace {
struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
}  // namespace

int Q5InflateWhole(unsigned char* dest, unsigned long destLen, const unsigned char* source,
                   unsigned long sourceLen) {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> tDecompressor;
    if (!tDecompressor) tDecompressor.reset(libdeflate_alloc_decompressor());
    if (!tDecompressor) return Z_MEM_ERROR;
    // Without an out-length libdeflate insists on exactly destLen bytes.
    const libdeflate_result r =
        libdeflate_deflate_decompress(tDecompressor.get(), source, sourceLen, dest, destLen, nullptr);
    return r == LIBDEFLATE_SUCCESS ? Z_OK : Z_DATA_ERROR;
}

unsigned int Q5Crc32(unsigned int crc, const unsigned char* data, unsigned long length) {
    return crc32_gzip_refl(crc, data, length);
}
