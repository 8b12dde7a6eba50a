// Zip members on pooled reader handles.
#include "FileSystem/FileZip.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

#include "Foundation/ConsoleBase.h"
#include "Foundation/Q5Zlib.h"

FileZip::~FileZip() { Close(); }

bool FileZip::Init(std::shared_ptr<DirectoryZip::ReaderPool> pool, const unz_file_pos& position, uint64_t size) {
    mpPool = std::move(pool);
    mMember = position;
    mSize = size;
    mSlot = mpPool->Acquire();
    if (mSlot < 0) return false;
    if (!OpenMember()) {
        mpPool->Release(mSlot);
        mSlot = -1;
        return false;
    }
    SetFileType(eFileType_Read | eFileType_Zip);
    return true;
}

bool FileZip::OpenMember() {
    unzFile handle = mpPool->mHandles[mSlot];
    mPosition = 0;
    return unzGoToFilePos(handle, &mMember) == UNZ_OK && unzOpenCurrentFile(handle) == UNZ_OK;
}

bool FileZip::Close() {
    if (mSlot < 0) return false;
    unzCloseCurrentFile(mpPool->mHandles[mSlot]);
    mpPool->Release(mSlot);
    mSlot = -1;
    return true;
}

void FileZip::Fail(const String& why) {
    mbFailed = true;
    ConsoleMessage(0, "FileSystem") << "FileZip::Read: Damaged member \"" << GetFilename() << "\" in " << mpPool->mZipPath
                                    << " (" << why << "), read fails\n";
}

int FileZip::Tell() { return (int)std::min<uint64_t>(mPosition, INT_MAX); }

bool FileZip::ReadWhole(char* buffer) {
    unzFile handle = mpPool->mHandles[mSlot];
    FileInterface* zip = mpPool->mFiles[mSlot];
    unz_file_info64 info;
    if (!zip || unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    // Deflated and not encrypted: the raw data inflates in one call.
    if (info.compression_method != Z_DEFLATED || (info.flag & 1) || info.uncompressed_size != mSize ||
        info.compressed_size > (uint64_t)INT_MAX)
        return false;
    // The member stands open and unread, so its stream position is where the
    // raw data starts; it is read in one piece past minizip, which would copy
    // it in small blocks and sum it again.
    const ZPOS64_T at = unzGetCurrentFileZStreamPos64(handle);
    thread_local std::vector<unsigned char> tRaw;
    tRaw.resize((size_t)info.compressed_size);
    const int size = (int)tRaw.size();
    char* raw = reinterpret_cast<char*>(tRaw.data());
    int got = at > 0 ? zip->ReadAt((int64_t)at, raw, size) : -1;
    if (got < 0 && at > 0 && at <= (ZPOS64_T)INT_MAX && zip->Seek((int)at, eSeek_Begin) == (int)at) got = zip->Read(raw, size);
    bool done = got == size && Q5InflateWhole(reinterpret_cast<unsigned char*>(buffer), (unsigned long)mSize,
                                              tRaw.data(), (unsigned long)tRaw.size()) == 0;
    if (done && Q5Crc32(0, reinterpret_cast<unsigned char*>(buffer), (unsigned long)mSize) != info.crc) {
        Fail("its CRC does not match");
        return true;
    }
    // Anything else reads again as a stream, which names what is wrong: the
    // member is still open at its start.
    if (done) mPosition = mSize;
    return done;
}

int FileZip::Read(char* buffer, int count) {
    if (mSlot < 0 || count <= 0 || mbFailed || mPosition >= mSize) return 0;
    unzFile handle = mpPool->mHandles[mSlot];
    const unsigned want = (unsigned)std::min<uint64_t>((uint64_t)count, mSize - mPosition);
    // The whole member in one read: inflated in one call, not as a stream.
    if (mPosition == 0 && want == mSize && ReadWhole(buffer)) return mbFailed ? 0 : (int)want;
    if (mbFailed) return 0;
    const int got = unzReadCurrentFile(handle, buffer, want);
    if (got < 0) return Fail("its data does not inflate"), 0;
    // minizip fills the whole request unless the member's data has ended.
    if ((unsigned)got < want)
        return Fail("its data ends after " + String((unsigned long long)(mPosition + (uint64_t)got)) + " of " +
                    String((unsigned long long)mSize) + " bytes"), 0;
    if (mPosition + (uint64_t)got == mSize && unzCloseCurrentFile(handle) == UNZ_CRCERROR)
        return Fail("its CRC does not match"), 0;
    mPosition += (uint64_t)got;
    return got;
}

int FileZip::Seek(int offset, int whence) {
    if (mSlot < 0) return Tell();
    long long target = (long long)mPosition;
    if (whence == eSeek_Begin) target = offset;
    else if (whence == eSeek_Current) target += offset;
    else if (whence == eSeek_End) target = (long long)std::min<uint64_t>(mSize, LLONG_MAX) - offset;
    target = std::clamp<long long>(target, 0, (long long)std::min<uint64_t>(mSize, INT_MAX));
    if ((uint64_t)target < mPosition) {
        unzCloseCurrentFile(mpPool->mHandles[mSlot]);
        if (!OpenMember()) return Tell();
    }
    std::vector<char> skip((size_t)std::min<long long>(65536, std::max<long long>(target - (long long)mPosition, 1)));
    while (mPosition < (uint64_t)target) {
        if (Read(skip.data(), (int)std::min<long long>((long long)skip.size(), target - (long long)mPosition)) == 0) break;
    }
    return Tell();
}
