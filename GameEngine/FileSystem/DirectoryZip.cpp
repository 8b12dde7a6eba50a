// Zip directories over minizip, reading the zip through qv_f* callbacks.
#include "FileSystem/DirectoryZip.h"

#include "FileSystem/FileZip.h"
#include "FileSystem/QVFileFunctions.h"
#include "Foundation/ConsoleBase.h"

// The opaque word, when set, is where the opened file is noted.
static voidpf ZCALLBACK qv_open_file_func(voidpf opaque, const char* name, int mode) {
    FileInterface* file = qv_fopen(name, (mode & ZLIB_FILEFUNC_MODE_READ) ? "rb" : "wb");
    if (opaque) *static_cast<FileInterface**>(opaque) = file;
    return file;
}

static uLong ZCALLBACK qv_read_file_func(voidpf, voidpf stream, void* buffer, uLong size) {
    return (uLong)qv_fread(buffer, size, 1, static_cast<FileInterface*>(stream));
}

static uLong ZCALLBACK qv_write_file_func(voidpf, voidpf stream, const void* buffer, uLong size) {
    return (uLong)qv_fwrite(buffer, size, 1, static_cast<FileInterface*>(stream));
}

static long ZCALLBACK qv_tell_file_func(voidpf, voidpf stream) { return qv_ftell(static_cast<FileInterface*>(stream)); }

static long ZCALLBACK qv_seek_file_func(voidpf, voidpf stream, uLong offset, int origin) {
    FileInterface* file = static_cast<FileInterface*>(stream);
    if (origin == ZLIB_FILEFUNC_SEEK_SET && (uLong)qv_ftell(file) == offset) return 0;
    // minizip hands relative offsets over as unsigned words.
    return qv_fseek(file, origin == ZLIB_FILEFUNC_SEEK_SET ? (long)offset : (long)(int)offset, origin);
}

static int ZCALLBACK qv_close_file_func(voidpf, voidpf stream) { return qv_fclose(static_cast<FileInterface*>(stream)); }

static int ZCALLBACK qv_testerror_file_func(voidpf, voidpf) { return 0; }

void DirectoryZip::FillFileFuncs(zlib_filefunc_def& funcs) {
    funcs.zopen_file = qv_open_file_func;
    funcs.zread_file = qv_read_file_func;
    funcs.zwrite_file = qv_write_file_func;
    funcs.ztell_file = qv_tell_file_func;
    funcs.zseek_file = qv_seek_file_func;
    funcs.zclose_file = qv_close_file_func;
    funcs.zerror_file = qv_testerror_file_func;
    funcs.opaque = nullptr;
}

DirectoryZip::ReaderPool::~ReaderPool() {
    for (unzFile& handle : mHandles)
        if (handle) unzClose(handle);
}

int DirectoryZip::ReaderPool::Acquire() {
    if (!mbOpened) {
        mbOpened = true;
        zlib_filefunc_def funcs;
        FillFileFuncs(funcs);
        for (int i = 0; i < kHandles; ++i) {
            funcs.opaque = &mFiles[i];
            mHandles[i] = unzOpen2(mZipPath.c_str(), &funcs);
            if (!mHandles[i]) mFiles[i] = nullptr;
        }
    }
    for (int i = 0; i < kHandles; ++i) {
        if (mHandles[i] && !mInUse[i]) {
            mInUse[i] = true;
            return i;
        }
    }
    return -1;
}

void DirectoryZip::ReaderPool::Release(int slot) {
    if (slot >= 0 && slot < kHandles) mInUse[slot] = false;
}

DirectoryZip::DirectoryZip() : mpPool(std::make_shared<ReaderPool>()) {}

DirectoryZip::~DirectoryZip() = default;

bool DirectoryZip::InitZip(const String& path) {
    const String folder = path.PathName();
    mName = path + "\\";
    mpPool->mZipPath = path;
    mMembers.clear();
    mDirectoryNames.clear();
    mFindIt = mMembers.end();
    zlib_filefunc_def funcs;
    FillFileFuncs(funcs);
    unzFile zip = unzOpen2(path.c_str(), &funcs);
    if (!zip) return false;
    for (int err = unzGoToFirstFile(zip); err == UNZ_OK; err = unzGoToNextFile(zip)) {
        unz_file_pos position;
        unz_file_info64 info;
        char name[kNameBufferSize];
        if (unzGetFilePos(zip, &position) != UNZ_OK ||
            unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        // minizip leaves a name that fills the buffer unterminated.
        if (info.size_filename >= sizeof name) {
            ConsoleMessage(0, "FileSystem") << "DirectoryZip::InitZip: Skipped a member of " << path << " whose name is "
                                            << String((unsigned long)info.size_filename) << " bytes long (at most "
                                            << String((int)sizeof name - 1) << "): \"" << String(name, 40) << "...\"\n";
            continue;
        }
        const String member = String(name).Lowered();
        const String dir = String(folder + member.PathName()).Lowered();
        if (!dir.empty()) mDirectoryNames.insert(dir);
        const String bare = member.FileName();
        if (!bare.empty())
            mMembers[bare] = zipFileInfo{(uint32_t)position.pos_in_zip_directory, (uint32_t)position.num_of_file,
                                         (uint64_t)info.uncompressed_size};
    }
    unzClose(zip);
    mFindIt = mMembers.end();
    return true;
}

Ptr<FileSys_Directory> DirectoryZip::FindDirectory(const String& name) {
    return !name.empty() && mDirectoryNames.count(name.Lowered()) ? this : nullptr;
}

FileInterface* DirectoryZip::OpenFile(const String& name, int mode) {
    if (mode != eFileMode_Read) return nullptr;
    auto it = mMembers.find(name.Lowered());
    if (it == mMembers.end()) return nullptr;
    FileZip* file = new FileZip;
    file->SetFilename(name);
    file->SetOwningDirectory(this);
    if (!file->Init(mpPool, it->second.GetFilePos(), it->second.mSize)) {
        ConsoleMessage(0, "FileSystem") << "DirectoryZip::OpenFile: Unable to open \"" << name << "\" in " << mpPool->mZipPath << "\n";
        delete file;
        return nullptr;
    }
    return file;
}

String DirectoryZip::FindFirst(const StringMask& mask) {
    mFindIt = mMembers.begin();
    return FindNext(mask);
}

// Member names are lower case, so only those starting with the mask's head can match.
String DirectoryZip::FindNext(const StringMask& mask) {
    const StringMask pattern(mask.Lowered());
    const String head = pattern.LiteralHead();
    if (mFindIt != mMembers.end() && mFindIt->first.compare(head) < 0) mFindIt = mMembers.lower_bound(head);
    while (mFindIt != mMembers.end() && mFindIt->first.StartsWith(head)) {
        const String& key = (mFindIt++)->first;
        if (pattern == key) return key;
    }
    mFindIt = mMembers.end();
    return String();
}

void DirectoryZip::GetResourceNames(std::set<String>& names, const StringMask& mask) {
    const String head = StringMask(mask.Lowered()).LiteralHead();
    for (auto it = mMembers.lower_bound(head); it != mMembers.end() && it->first.StartsWith(head); ++it)
        if (mask == it->first) names.insert(it->first);
}

Ptr<FileSys_Directory> DirectoryZip::FindResourceDirectory(const String& name) {
    if (mMembers.count(name.Lowered())) return this;
    for (FileSys_Directory* dir : mSubDirectories)
        if (Ptr<FileSys_Directory> found = dir->FindResourceDirectory(name)) return found;
    return nullptr;
}
