// audpack: wraps sound files into the engine's containers.
//   audpack aud IN.ogg OUT.aud [NAME]     an Ogg Vorbis stream behind an "aud" header
//   audpack vox IN.spx OUT.vox [--encrypt] an Ogg Speex stream (mono, one frame per
//                                          packet) as a "vox": its packets back to back
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "Audio/AudioData.h"
#include "Audio/VoiceData.h"
#include "FileSystem/Blowfish.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ToolMetaIO.h"

namespace {

const char kUsage[] =
    "usage: audpack aud IN.ogg OUT.aud [NAME]\n"
    "       audpack vox IN.spx OUT.vox [--encrypt]\n";

std::vector<uint8_t> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The packets of the first logical stream of an Ogg file, and its last granule position.
bool OggPackets(const std::vector<uint8_t>& f, std::vector<std::vector<uint8_t>>& packets, int64_t& granule) {
    size_t at = 0;
    std::vector<uint8_t> partial;
    uint32_t serial = 0;
    bool first = true;
    while (at + 27 <= f.size()) {
        if (std::memcmp(&f[at], "OggS", 4)) return false;
        const int segments = f[at + 26];
        if (at + 27 + size_t(segments) > f.size()) return false;
        const uint32_t s = U32(&f[at + 14]);
        if (first) serial = s;
        first = false;
        const int64_t g = int64_t(U32(&f[at + 6])) | int64_t(U32(&f[at + 10])) << 32;
        size_t body = at + 27 + size_t(segments);
        const bool mine = s == serial;
        for (int i = 0; i < segments; ++i) {
            const int len = f[at + 27 + size_t(i)];
            if (body + size_t(len) > f.size()) return false;
            if (mine) {
                partial.insert(partial.end(), f.begin() + long(body), f.begin() + long(body + size_t(len)));
                if (len < 255) {
                    packets.push_back(partial);
                    partial.clear();
                }
            }
            body += size_t(len);
        }
        if (mine && g >= 0) granule = g;
        at = body;
    }
    return at == f.size();
}

// The object's meta stream, then `tail`, written as the file at `path`.
bool WriteMeta(const char* path, void* obj, MetaClassDescription* desc, const std::vector<uint8_t>& tail = {}) {
    StreamBytes bytes;
    if (!ToolComposeStream(path, [&](MetaStream& s) { return PerformMetaSerialize(&s, obj, desc); }, bytes)) {
        std::fprintf(stderr, "audpack: cannot write \"%s\"\n", path);
        return false;
    }
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return ToolWriteFile("audpack", path, bytes.data(), bytes.size());
}

int Aud(const char* in, const char* out, const char* name) {
    OggVorbis_File vf;
    if (ov_fopen(in, &vf) != 0) {
        std::fprintf(stderr, "audpack: \"%s\" is not Ogg Vorbis\n", in);
        return 1;
    }
    AudioData a;
    a.mFilename = name ? name : "";
    a.mLength = float(ov_time_total(&vf, -1));
    const vorbis_info* vi = ov_info(&vf, -1);
    a.mChannels = uint16_t(vi->channels);
    a.mBitsPerSample = 16;
    a.mSampleRate = uint32_t(vi->rate);
    a.mBlockAlign = uint16_t(vi->channels * 2);
    a.mAvgBytesPerSec = a.mSampleRate * a.mBlockAlign;
    a.mFormatTag = 1;
    ov_clear(&vf);
    const auto payload = ReadFile(in);
    return WriteMeta(out, &a, MetaClassDescription_Typed<AudioData>::GetMetaClassDescription(), payload) ? 0 : 1;
}

int Vox(const char* in, const char* out, bool encrypt) {
    std::vector<std::vector<uint8_t>> packets;
    int64_t granule = 0;
    if (!OggPackets(ReadFile(in), packets, granule) || packets.size() < 3 || packets[0].size() < 80 ||
        std::memcmp(packets[0].data(), "Speex   ", 8)) {
        std::fprintf(stderr, "audpack: \"%s\" is not Ogg Speex\n", in);
        return 1;
    }
    const uint8_t* h = packets[0].data();
    const int rate = int(U32(h + 36)), mode = int(U32(h + 40)), channels = int(U32(h + 48));
    const int frame = int(U32(h + 56)), perPacket = int(U32(h + 64)), extra = int(U32(h + 68));
    if (channels != 1 || perPacket != 1 || mode < 0 || mode > 2) {
        std::fprintf(stderr, "audpack: \"%s\" must be mono with one frame per packet\n", in);
        return 1;
    }
    VoiceData v;
    v.mbEncrypted = encrypt;
    v.mSampleRate = rate;
    v.mMode = mode;
    v.mPacketSamples = frame;
    v.mLength = float(double(granule) / rate);
    std::vector<char> payload;
    Blowfish cipher;
    cipher.Reset();
    const size_t firstAudio = 2 + size_t(extra > 0 ? extra : 0);
    for (size_t i = firstAudio; i < packets.size(); ++i) {
        std::vector<uint8_t> p = packets[i];
        if (p.size() > size_t(VoiceData::kMaxPacketBytes)) {
            std::fprintf(stderr, "audpack: a packet of \"%s\" is too large\n", in);
            return 1;
        }
        const int index = int(i - firstAudio);
        if (encrypt && index % 64 == 0 && p.size() > 8) cipher.Encrypt(p.data(), unsigned(p.size()) & ~7u);
        v.mPacketPositions.Push_Back(int(payload.size()));
        payload.insert(payload.end(), p.begin(), p.end());
    }
    v.mAllPacketsSize = int(payload.size());
    v.mpPacketBuffer = new char[payload.size() + 1];
    std::memcpy(v.mpPacketBuffer, payload.data(), payload.size());
    return WriteMeta(out, &v, MetaClassDescription_Typed<VoiceData>::GetMetaClassDescription()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int rc = ToolArguments(argc, argv, "audpack", kUsage, {"--encrypt"}); rc >= 0) return rc;
    MetaStream::Initialize();
    if (argc >= 4 && !std::strcmp(argv[1], "aud")) return Aud(argv[2], argv[3], argc > 4 ? argv[4] : nullptr);
    if (argc >= 4 && !std::strcmp(argv[1], "vox"))
        return Vox(argv[2], argv[3], argc > 4 && !std::strcmp(argv[4], "--encrypt"));
    return ToolUsage("audpack", kUsage);
}
