// Device files: stdio streams on "/"-separated paths.
#include "FileSystem/FileiPhone.h"

#include "ObjectModel/MetaStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
    if (mpStream) Close();
    mAppend = mode == eFileMode_Append;
    String path = name;
    path.BackSlashesToForward();
    SetFilename(name);
    mpStream = fopen(path.c_str(), how);
    return mpStream != nullptr;
}

bool FileiPhone::Close() {
    if (!mpStream) return false;
    const bool closed = fclose(mpStream) == 0;
    mpStream = nullptr;
    return closed;
}

int FileiPhone::Seek(int offset, int whence) {
    if (!mpStream) return 0;
    fseek(mpStream, offset, whence);
    return (int)ftell(mpStream);
}

int FileiPhone::Tell() { return mpStream ? (int)ftell(mpStream) : 0; }

int64_t FileiPhone::FileSize() {
    if (!mpStream) return 0;
    if (IsWrite()) fflush(mpStream);
    struct stat st;
    return fstat(fileno(mpStream), &st) == 0 ? (int64_t)st.st_size : 0;
}

int FileiPhone::Read(char* buffer, int count) {
    return mpStream && count > 0 ? (int)fread(buffer, 1, count, mpStream) : 0;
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

void FileiPhone::UseForMetaStreams() {
    MetaStream::SetFileSystem(
        [](const String& name, int mode) -> FileInterface* {
            auto* file = new FileiPhone();
            if (file->Open(name, mode, eFileType_Ordinary)) return file;
            delete file;
            return nullptr;
        },
        [](FileInterface* file) {
            file->Close();
            delete file;
        });
}
