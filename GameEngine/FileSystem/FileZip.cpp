// Zip members on pooled reader handles.
#include "FileSystem/FileZip.h"

#include <algorithm>
#include <vector>

FileZip::~FileZip() { Close(); }

bool FileZip::Init(std::shared_ptr<DirectoryZip::ReaderPool> pool, const unz_file_pos& position, unsigned long size) {
    mpPool = std::move(pool);
    mMember = position;
    mSize = std::min<unsigned long>(size, 0x7fffffff);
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

int FileZip::Read(char* buffer, int count) {
    if (mSlot < 0 || count <= 0) return 0;
    const int got = unzReadCurrentFile(mpPool->mHandles[mSlot], buffer, (unsigned)count);
    if (got <= 0) return 0;
    mPosition += got;
    return got;
}

int FileZip::Seek(int offset, int whence) {
    if (mSlot < 0) return mPosition;
    long long target = mPosition;
    if (whence == eSeek_Begin) target = offset;
    else if (whence == eSeek_Current) target += offset;
    else if (whence == eSeek_End) target = (long long)mSize - offset;
    target = std::clamp<long long>(target, 0, (long long)mSize);
    if (target < mPosition) {
        unzCloseCurrentFile(mpPool->mHandles[mSlot]);
        if (!OpenMember()) return mPosition;
    }
    std::vector<char> skip(std::min<long long>(65536, std::max<long long>(target - mPosition, 1)));
    while (mPosition < target) {
        if (Read(skip.data(), (int)std::min<long long>((long long)skip.size(), target - mPosition)) == 0) break;
    }
    return mPosition;
}
