// Device files on "/"-separated paths: descriptors to read, stdio streams to write.
#include "FileSystem/FileiPhone.h"

#include "ObjectModel/MetaStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

FileiPhone::~FileiPhone() { Close(); }

bool FileiPhone::Open(const String& name, int mode, FileFlags flags) {
    SetFileType(flags);
    const char* how = nullptr;
    if (mode == eFileMode_Read) {
        how = "r";
        mFlags |= eFileType_Read;
    } else if (mode == eFileMode_Write || mode == eFileMode_Append) {
        how = mode == eFileMode_Write ? "w" : "a";
        mFlags |= eFileType_Write;
    } else {
        return false;
    }
    Close();
    mAppend = mode == eFileMode_Append;
    String path = name;
    path.BackSlashesToForward();
    SetFilename(name);
    if (mode == eFileMode_Read) {
        mFd = open(path.c_str(), O_RDONLY);
        mPos = mFdPos = 0;
        mBuffered = 0;
        return mFd >= 0;
    }
    mpStream = fopen(path.c_str(), how);
    return mpStream != nullptr;
}

bool FileiPhone::Close() {
    if (mFd >= 0) {
        const bool closed = close(mFd) == 0;
        mFd = -1;
        mBuffered = 0;
        return closed;
    }
    if (!mpStream) return false;
    const bool closed = fclose(mpStream) == 0;
    mpStream = nullptr;
    return closed;
}

int FileiPhone::Seek(int offset, int whence) {
    if (mFd >= 0) {
        // Moved when next read, as the C library would: a place past the end
        // is kept, one before the start refused.
        int64_t from = 0;
        if (whence == SEEK_CUR) from = mPos;
        else if (whence == SEEK_END) from = FileSize();
        else if (whence != SEEK_SET) return (int)mPos;
        if (from + offset >= 0) mPos = from + offset;
        return (int)mPos;
    }
    if (!mpStream) return 0;
    fseek(mpStream, offset, whence);
    return (int)ftell(mpStream);
}

int FileiPhone::Tell() {
    if (mFd >= 0) return (int)mPos;
    return mpStream ? (int)ftell(mpStream) : 0;
}

int64_t FileiPhone::FileSize() {
    struct stat st;
    if (mFd >= 0) return fstat(mFd, &st) == 0 ? (int64_t)st.st_size : 0;
    if (!mpStream) return 0;
    if (IsWrite()) fflush(mpStream);
    return fstat(fileno(mpStream), &st) == 0 ? (int64_t)st.st_size : 0;
}

// Up to count bytes from the descriptor where it is, fewer only at the end or on an error.
int FileiPhone::ReadThrough(char* buffer, int count) {
    int done = 0;
    while (done < count) {
        const ssize_t got = read(mFd, buffer + done, size_t(count - done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += (int)got;
    }
    mFdPos += done;
    return done;
}

int FileiPhone::ReadAt(int64_t offset, char* buffer, int count) {
    if (mFd < 0 || offset < 0) return -1;
    int done = 0;
    while (done < count) {
        const ssize_t got = pread(mFd, buffer + done, size_t(count - done), (off_t)(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += (int)got;
    }
    return done;
}

int FileiPhone::Read(char* buffer, int count) {
    if (mFd < 0) return mpStream && count > 0 ? (int)fread(buffer, 1, count, mpStream) : 0;
    if (count <= 0) return 0;
    int done = 0;
    const int64_t bufferStart = mFdPos - mBuffered;
    if (mPos >= bufferStart && mPos < mFdPos) {
        done = (int)std::min<int64_t>(count, mFdPos - mPos);
        std::memcpy(buffer, mpBuffer.get() + (mPos - bufferStart), (size_t)done);
        mPos += done;
        if (done == count) return done;
    } else if (mPos != mFdPos) {
        mBuffered = 0;
        if (lseek(mFd, (off_t)mPos, SEEK_SET) != (off_t)mPos) {
            mFdPos = lseek(mFd, 0, SEEK_CUR);
            return 0;
        }
        mFdPos = mPos;
    }
    // The buffer is used up: what is left of a large request goes straight to the caller.
    mBuffered = 0;
    if (count - done >= kReadBufferBytes) {
        const int got = ReadThrough(buffer + done, count - done);
        mPos += got;
        return done + got;
    }
    if (!mpBuffer) mpBuffer.reset(new char[kReadBufferBytes]);
    while (done < count) {
        ssize_t got;
        do got = read(mFd, mpBuffer.get(), kReadBufferBytes);
        while (got < 0 && errno == EINTR);
        if (got <= 0) break;
        mFdPos += got;
        mBuffered = (int)got;
        const int n = std::min(count - done, (int)got);
        std::memcpy(buffer + done, mpBuffer.get(), (size_t)n);
        mPos += n;
        done += n;
    }
    return done;
}

int FileiPhone::ReadSome(char* buffer, int count) {
    // Buffered bytes or a moved position: the full read knows what to do.
    if (mFd < 0 || count <= 0 || mBuffered > 0 || mPos != mFdPos) return Read(buffer, count);
    ssize_t got;
    do got = read(mFd, buffer, (size_t)count);
    while (got < 0 && errno == EINTR);
    if (got <= 0) return got < 0 ? -1 : 0;
    mFdPos += got;
    mPos = mFdPos;
    return (int)got;
}

void (*FileiPhone::smpWriteHook)(FileiPhone&) = nullptr;

int FileiPhone::Write(const char* buffer, int count) {
    if (smpWriteHook) smpWriteHook(*this);
    if (!mpStream || count <= 0) return 0;
    if (count < kDirectWriteBytes || !IsWrite()) return (int)fwrite(buffer, 1, count, mpStream);
    // The C library would write the whole blocks and keep the tail for later:
    // two calls where one does.
    if (fflush(mpStream) != 0) return 0;
    const long at = mAppend ? 0 : ftell(mpStream);
    if (at < 0) return (int)fwrite(buffer, 1, count, mpStream);
    const int fd = fileno(mpStream);
    int done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, buffer + done, (size_t)(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += (int)n;
    }
    // The stream learns where the descriptor went.
    if (mAppend) fseek(mpStream, 0, SEEK_END);
    else fseek(mpStream, at + done, SEEK_SET);
    return done;
}

int FileiPhone::Flush() { return mpStream ? fflush(mpStream) : 0; }

bool FileiPhone::SetAccessBits(unsigned bits) {
    return mpStream && fchmod(fileno(mpStream), (mode_t)(bits & 07777)) == 0;
}

bool FileiPhone::SyncToDisk() {
    if (!mpStream || !IsWrite()) {
        errno = EBADF;
        return false;
    }
    return fflush(mpStream) == 0 && fsync(fileno(mpStream)) == 0;
}

// As in the engine, a written stream goes to "<name>.tmp" and is renamed over
// its file only once written whole.
void FileiPhone::UseForMetaStreams() {
    MetaStream::SetFileSystem(
        [](const String& name, int mode) -> FileInterface* {
            auto* file = new FileiPhone();
            if (file->Open(mode == eFileMode_Write ? String(name + ".tmp") : name, mode, eFileType_Ordinary)) return file;
            delete file;
            return nullptr;
        },
        [](FileInterface* file, bool keep) {
            const bool written = file->IsWrite();
            String temp = file->GetFilename();
            temp.BackSlashesToForward();
            bool ok = file->Close();
            delete file;
            if (!written) return ok;
            ok = ok && keep && rename(temp.c_str(), temp.substr(0, temp.size() - 4).c_str()) == 0;
            if (!ok) unlink(temp.c_str());
            return ok;
        });
}
