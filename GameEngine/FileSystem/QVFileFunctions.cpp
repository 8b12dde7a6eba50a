// C-style wrappers: opens and closes go through FileSysBase.
#include "FileSystem/QVFileFunctions.h"

#include <climits>
#include <cstring>

#include "FileSystem/FileSysBase.h"

FileInterface* qv_fopen(const char* name, const char* mode) {
    if (!name || !mode || !FileSysBase::pgFileSys) return nullptr;
    int openMode;
    switch (mode[0]) {
        case 'r': openMode = eFileMode_Read; break;
        case 'w': openMode = eFileMode_Write; break;
        case 'a': openMode = eFileMode_Append; break;
        default: return nullptr;
    }
    String path(name);
    if (!std::strchr(mode, 'w')) path = path.FileName();
    return FileSysBase::pgFileSys->OpenFile(path, openMode, eFileType_Ordinary);
}

int qv_fseek(FileInterface* file, long offset, int whence) {
    if (!file || offset < INT_MIN || offset > INT_MAX) return -1;
    const long long from = whence == eSeek_Current ? file->Tell() : 0;
    const int reached = file->Seek((int)offset, whence);
    if (whence == eSeek_End) return 0;
    return reached == from + offset ? 0 : -1;
}

long qv_ftell(FileInterface* file) { return file ? file->Tell() : -1; }

static int ByteCount(size_t size, size_t count) {
    if (size != 0 && count > (size_t)INT_MAX / size) return INT_MAX;
    return (int)(size * count);
}

size_t qv_fread(void* buffer, size_t size, size_t count, FileInterface* file) {
    if (!file) return 0;
    const int n = file->Read(static_cast<char*>(buffer), ByteCount(size, count));
    return n > 0 ? (size_t)n : 0;
}

size_t qv_fwrite(const void* buffer, size_t size, size_t count, FileInterface* file) {
    if (!file) return 0;
    const int n = file->Write(static_cast<const char*>(buffer), ByteCount(size, count));
    return n > 0 ? (size_t)n : 0;
}

int qv_fclose(FileInterface* file) {
    if (!file || !FileSysBase::pgFileSys) return -1;
    return FileSysBase::pgFileSys->CloseFile(file) ? 0 : -1;
}
