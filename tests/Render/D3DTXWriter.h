// Test-only writer of texture files, from the file layout: the members by the
// generic member walk of the stream, then the data blocks (D3D data, TPL data,
// the PVR version-2 payload with its 52-byte header, nested textures) by hand.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Render/Q5Texture.h"

namespace D3DTXWriter {

enum { kPVRTC2 = 0x0C, kPVRTC4 = 0x0D, k4444 = 0x10, k5551 = 0x11, k565 = 0x13 };

// A PVR v2 payload: header words, then the level bytes. dataSize < 0 writes
// the true size.
inline std::vector<uint8_t> PVR(uint32_t format, uint32_t width, uint32_t height, uint32_t mipCount,
                                uint32_t alphaMask, const std::vector<uint8_t>& levels, int64_t dataSize = -1) {
    uint32_t h[13] = {52, height, width, mipCount, format | 0x8000u /* a flag bit the reader ignores */,
                      uint32_t(dataSize < 0 ? levels.size() : uint64_t(dataSize)), 16, 0xF800, 0x07E0, 0x001F,
                      alphaMask, 0x21525650u /* "PVR!" */, 1};
    std::vector<uint8_t> out(52 + levels.size());
    std::memcpy(out.data(), h, 52);
    if (!levels.empty()) std::memcpy(out.data() + 52, levels.data(), levels.size());
    return out;
}

struct Texture {
    Q5Texture members;                 // the member values to write
    std::vector<uint8_t> d3dData;      // written when members.mbHasTextureData
    std::vector<uint8_t> tplData;      // written when flag 0x2 and the TPL size > 0
    std::vector<uint8_t> pvr;          // written with flag 0x400
    std::unique_ptr<Texture> second, normalMap, detail;   // written with flags 0x8, 0x20, 0x10
};

inline void PutBytes(MetaStream& s, const std::vector<uint8_t>& b) {
    s.serialize_bytes(const_cast<uint8_t*>(b.data()), int(b.size()));
}

inline void Write(MetaStream& s, Texture& t) {
    PerformMetaSerialize(&s, &t.members);   // the reader's own walk writes only the members
    const Flags& f = t.members.mTextureDataFormats;
    if (t.members.mbHasTextureData) {
        uint32_t n = uint32_t(t.d3dData.size());
        s.serialize_uint32(n);
        PutBytes(s, t.d3dData);
    }
    if (f.Test(0x2) && t.members.mTplTexutreDataSize > 0) PutBytes(s, t.tplData);
    if (f.Test(0x400)) {
        uint32_t n = uint32_t(t.pvr.size());
        s.serialize_uint32(n);
        PutBytes(s, t.pvr);
    }
    if (f.Test(0x8)) Write(s, *t.second);
    if (f.Test(0x20)) Write(s, *t.normalMap);
    if (f.Test(0x10)) Write(s, *t.detail);
}

// 16-bit 565 pixels of an RGB colour.
inline uint16_t RGB565(int r, int g, int b) { return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

}  // namespace D3DTXWriter
