// The kit's file access and its decoders: RIFF WAV, raw PCM and Ogg Vorbis
// (libvorbisfile over the kit's file callbacks). All give 16-bit mono.
#include "Audio/Kit/AudioKitSource.h"

#include <cstring>
#include <new>

#include <vorbis/vorbisfile.h>

namespace AudioKit {

Result KitFile::Open(const char* name, FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
                     FileSeekCallback seek, unsigned int offset) {
    if (!open || !read || !seek) return eResult_BadParameter;
    void* handle = nullptr;
    void* user = nullptr;
    unsigned int size = 0;
    const Result r = open(name, 0, &size, &handle, &user);
    if (r != eResult_OK) return r;
    mClose = close;
    mRead = read;
    mSeek = seek;
    mpHandle = handle;
    mpUserData = user;
    mSize = size;
    mOffset = offset;
    mbOpen = true;
    mPos = 0;
    if (offset > size || mSeek(mpHandle, offset, mpUserData) != eResult_OK) {
        Close();
        return eResult_FileBad;
    }
    return eResult_OK;
}

void KitFile::Close() {
    if (mbOpen && mClose) mClose(mpHandle, mpUserData);
    mbOpen = false;
    mpHandle = nullptr;
}

unsigned int KitFile::Read(void* buffer, unsigned int bytes) {
    if (!mbOpen) return 0;
    const unsigned int left = Size() > mPos ? Size() - mPos : 0;
    if (bytes > left) bytes = left;
    if (!bytes) return 0;
    unsigned int got = 0;
    const Result r = mRead(mpHandle, buffer, bytes, &got, mpUserData);
    if (r != eResult_OK && r != eResult_FileEOF) got = 0;
    if (got > bytes) got = bytes;
    mPos += got;
    return got;
}

bool KitFile::Seek(unsigned int pos) {
    if (!mbOpen || pos > Size()) return false;
    if (mSeek(mpHandle, mOffset + pos, mpUserData) != eResult_OK) return false;
    mPos = pos;
    return true;
}

namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Integer PCM, 8 or 16 bits, one or two channels; two are averaged.
class PCMSource : public SoundSource {
public:
    unsigned int mDataStart = 0;   // file position of the first frame
    int          mChannels = 1;
    int          mBits = 16;

    int FrameBytes() const { return mChannels * mBits / 8; }

    int Read(int16_t* out, int frames) override {
        uint8_t buf[4096];
        const int fb = FrameBytes();
        int done = 0;
        while (done < frames) {
            int n = frames - done;
            if (n > int(sizeof buf) / fb) n = int(sizeof buf) / fb;
            const unsigned int got = mFile.Read(buf, unsigned(n * fb));
            const int whole = int(got) / fb;
            for (int k = 0; k < whole; ++k) {
                const uint8_t* p = buf + k * fb;
                int v;
                if (mBits == 16) {
                    v = int16_t(U16(p));
                    if (mChannels == 2) v = (v + int16_t(U16(p + 2))) / 2;
                } else {
                    v = (int(p[0]) - 128) << 8;
                    if (mChannels == 2) v = (v + ((int(p[1]) - 128) << 8)) / 2;
                }
                out[done + k] = int16_t(v);
            }
            done += whole;
            if (whole < n) break;
        }
        return done;
    }

    bool Seek(uint32_t frame) override {
        if (frame > mFrames) frame = mFrames;
        return mFile.Seek(mDataStart + frame * unsigned(FrameBytes()));
    }
};

Result OpenWav(KitFile& file, PCMSource& src) {
    uint8_t head[12];
    if (file.Read(head, 12) != 12 || std::memcmp(head, "RIFF", 4) || std::memcmp(head + 8, "WAVE", 4))
        return eResult_Format;
    bool haveFmt = false;
    for (;;) {
        uint8_t ch[8];
        if (file.Read(ch, 8) != 8) return eResult_Format;
        const uint32_t size = U32(ch + 4);
        const unsigned int body = file.Tell();
        if (!std::memcmp(ch, "fmt ", 4)) {
            uint8_t fmt[16];
            if (size < 16 || file.Read(fmt, 16) != 16) return eResult_Format;
            const uint16_t tag = U16(fmt);
            src.mChannels = U16(fmt + 2);
            src.mRate = int(U32(fmt + 4));
            src.mBits = U16(fmt + 14);
            // PCM, or the extensible form, which our encoders use for PCM too.
            if ((tag != 1 && tag != 0xFFFE) || src.mChannels < 1 || src.mChannels > 2 ||
                (src.mBits != 8 && src.mBits != 16) || src.mRate < 1 || src.mRate > 384000)
                return eResult_Format;
            haveFmt = true;
        } else if (!std::memcmp(ch, "data", 4)) {
            if (!haveFmt) return eResult_Format;
            src.mDataStart = body;
            uint32_t bytes = size;
            const unsigned int left = file.Size() - body;
            if (bytes > left) bytes = left;   // a truncated file plays what it has
            src.mFrames = bytes / unsigned(src.FrameBytes());
            return eResult_OK;
        }
        // Chunks are padded to even sizes.
        const uint64_t next = uint64_t(body) + size + (size & 1);
        if (next > file.Size() || !file.Seek(unsigned(next))) return eResult_Format;
    }
}

// Ogg Vorbis through libvorbisfile, reading the kit's file.
class VorbisSource : public SoundSource {
public:
    OggVorbis_File mVF;
    bool  mbOpen = false;
    int   mChannels = 1;

    static size_t ReadCB(void* ptr, size_t size, size_t nmemb, void* ds) {
        auto* self = static_cast<VorbisSource*>(ds);
        const size_t bytes = size * nmemb;
        if (!size || bytes > 0x7fffffff) return 0;
        return self->mFile.Read(ptr, unsigned(bytes)) / size;
    }
    static int SeekCB(void* ds, ogg_int64_t off, int whence) {
        auto* self = static_cast<VorbisSource*>(ds);
        int64_t base = 0;
        if (whence == SEEK_CUR) base = self->mFile.Tell();
        else if (whence == SEEK_END) base = self->mFile.Size();
        const int64_t pos = base + off;
        if (pos < 0 || pos > int64_t(self->mFile.Size())) return -1;
        return self->mFile.Seek(unsigned(pos)) ? 0 : -1;
    }
    static long TellCB(void* ds) { return long(static_cast<VorbisSource*>(ds)->mFile.Tell()); }

    Result Open() {
        const ov_callbacks cb = {&ReadCB, &SeekCB, nullptr, &TellCB};
        if (ov_open_callbacks(this, &mVF, nullptr, 0, cb) != 0) return eResult_Format;
        mbOpen = true;
        const vorbis_info* vi = ov_info(&mVF, -1);
        const ogg_int64_t total = ov_pcm_total(&mVF, -1);
        if (!vi || vi->channels < 1 || vi->rate < 1 || vi->rate > 384000 || total < 0 || total > 0xffffffffLL)
            return eResult_Format;
        mChannels = vi->channels;
        mRate = int(vi->rate);
        mFrames = uint32_t(total);
        return eResult_OK;
    }

    ~VorbisSource() override {
        if (mbOpen) ov_clear(&mVF);
    }

    // ov_read's own 16-bit conversion, so the result is the library's exactly.
    int Read(int16_t* out, int frames) override {
        int done = 0;
        int16_t buf[2048];
        while (done < frames) {
            const int ch = mChannels;
            int want = frames - done;
            if (want > int(sizeof buf / sizeof buf[0]) / ch) want = int(sizeof buf / sizeof buf[0]) / ch;
            int bitstream = 0;
            const long got = ov_read(&mVF, reinterpret_cast<char*>(ch == 1 ? out + done : buf), want * ch * 2, 0, 2,
                                     1, &bitstream);
            if (got == OV_HOLE) continue;
            if (got <= 0) break;
            const vorbis_info* vi = ov_info(&mVF, -1);
            if (!vi || vi->channels != ch) break;   // a chained stream of another layout ends here
            const int n = int(got) / (2 * ch);
            if (ch != 1)
                for (int k = 0; k < n; ++k) {
                    int v = 0;
                    for (int c = 0; c < ch; ++c) v += buf[k * ch + c];
                    out[done + k] = int16_t(v / ch);
                }
            done += n;
        }
        return done;
    }

    bool Seek(uint32_t frame) override { return ov_pcm_seek(&mVF, frame) == 0; }
};

}  // namespace

Result CreateSource(System* sys, KitFile& file, uint32_t mode, const CreateSoundExInfo* exinfo, SoundSource** out) {
    *out = nullptr;
    SoundType type = exinfo ? exinfo->suggestedsoundtype : eSoundType_Unknown;
    if (mode & eMode_OpenRaw) type = eSoundType_Raw;
    if (type == eSoundType_Unknown) {
        uint8_t magic[4] = {};
        const unsigned int got = file.Read(magic, 4);
        file.Seek(0);
        if (got == 4 && !std::memcmp(magic, "OggS", 4)) type = eSoundType_OggVorbis;
        else if (got == 4 && !std::memcmp(magic, "RIFF", 4)) type = eSoundType_Wav;
        else return eResult_Format;
    }
    if (type == eSoundType_OggVorbis) {
        void* mem = sys->Alloc(sizeof(VorbisSource));
        if (!mem) return eResult_Memory;
        auto* src = new (mem) VorbisSource;
        src->mFile = file;
        file = KitFile();
        const Result r = src->Open();
        if (r != eResult_OK) {
            DestroySource(sys, src);
            return r;
        }
        *out = src;
        return eResult_OK;
    }
    if (type != eSoundType_Raw && type != eSoundType_Wav) return eResult_Format;
    void* mem = sys->Alloc(sizeof(PCMSource));
    if (!mem) return eResult_Memory;
    auto* src = new (mem) PCMSource;
    src->mFile = file;
    file = KitFile();
    Result r = eResult_OK;
    if (type == eSoundType_Wav) {
        r = OpenWav(src->mFile, *src);
        if (r == eResult_OK && !src->mFile.Seek(src->mDataStart)) r = eResult_Format;
    } else {
        src->mChannels = exinfo && exinfo->numchannels ? exinfo->numchannels : 1;
        src->mBits = exinfo && exinfo->format == eFormat_PCM8 ? 8 : 16;
        src->mRate = exinfo ? exinfo->defaultfrequency : 0;
        if (src->mChannels < 1 || src->mChannels > 2 || src->mRate < 1 || src->mRate > 384000) r = eResult_Format;
        else src->mFrames = src->mFile.Size() / unsigned(src->FrameBytes());
    }
    if (r != eResult_OK) {
        DestroySource(sys, src);
        return r;
    }
    *out = src;
    return eResult_OK;
}

void DestroySource(System* sys, SoundSource* source) {
    if (!source) return;
    source->mFile.Close();
    source->~SoundSource();
    sys->Free(source);
}

}  // namespace AudioKit
