// Device folders over POSIX: the file index, enumeration, writes confined to
// the folder, and the sub-folder tree.
#include "FileSystem/DirectoryiPhone.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "FileSystem/FileSysBase.h"
#include "FileSystem/FileiPhone.h"
#include "Foundation/ConsoleBase.h"

// Device paths use "/" only, and folder names end with one.
static String DevicePath(const String& name) {
    String path = name;
    path.BackSlashesToForward();
    return path;
}

static String FolderPath(const String& name) {
    String path = DevicePath(name);
    if (!path.empty() && path[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) path = String(cwd) + "/" + path;
    }
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path;
}

// Entry type, without following links to folders (a link loop must not recurse).
static bool IsRegularFile(const String& path, const dirent* entry) {
    if (entry->d_type == DT_REG) return true;
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return false;
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

static bool IsFolder(const String& path, const dirent* entry) {
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_UNKNOWN) return false;
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

DirectoryiPhone::~DirectoryiPhone() { CloseEnumeration(); }

void DirectoryiPhone::Init(const String& name, bool openSubDirectories, FileFlags flags) {
    FileSys_Directory::Init(name, openSubDirectories, flags);
    mIndex.clear();
    for (String file = FindFirst(StringMask("*")); !file.empty(); file = FindNext(StringMask("*")))
        AddIndexEntry(file, mName + file);
}

void DirectoryiPhone::SetDirectoryName(const String& name) { mName = FolderPath(name); }

// The working folder is the file system's own: the process's never changes,
// so relative paths of the game's code and of child processes stay put.
bool DirectoryiPhone::SetCWD() {
    struct stat st;
    if (stat(mName.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (FileSysBase::pgFileSys) FileSysBase::pgFileSys->SetWorkingDirectory(this);
    return true;
}

void DirectoryiPhone::OpenSubDirectories() {
    SetCWD();
    std::map<String, String> folders;  // lower-cased path -> path
    for (String path = FindFirstDir(StringMask("*.*")); !path.empty(); path = FindNextDir(StringMask("*.*")))
        folders.emplace(path.Lowered(), path);
    for (const auto& [key, path] : folders) {
        DirectoryiPhone* child = new DirectoryiPhone;
        child->Init(path, true, mFlags);
        AddSubDirectory(child, false);
    }
}

static bool HasParentComponent(const String& rel) {
    size_t start = 0;
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == String::npos) end = rel.size();
        if (rel.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

String DirectoryiPhone::ConfinedPath(const String& name, const char* caller) const {
    const String path = DevicePath(name);
    String rel = path.StartsWith(mName) ? String(path.substr(mName.size())) : path;
    if (rel.empty() || rel[0] == '/' || rel.find('\0') != String::npos || HasParentComponent(rel)) {
        String shown = name;
        for (char& c : shown) if (c == '\0') c = '?';
        ConsoleMessage(0, "FileSystem") << caller << ": Refusing a name outside " << mName << ": \"" << shown << "\"\n";
        return String();
    }
    return mName + rel;
}

Ptr<FileSys_Directory> DirectoryiPhone::CreateSubDirectory(const String& name) {
    String level = DevicePath(name);
    while (!level.empty() && level.back() == '/') level.pop_back();
    const String path = ConfinedPath(level, "DirectoryiPhone::CreateSubDirectory");
    if (path.empty()) return nullptr;
    SetCWD();
    mkdir(path.c_str(), 0700);
    const String folder = path + "/";
    if (Ptr<FileSys_Directory> known = FindDirectory(folder)) return known;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    DirectoryiPhone* child = new DirectoryiPhone;
    child->Init(folder, true, mFlags);
    child->Disable(IsDisabled(), true, String());
    child->SetFileType(GetFileType());
    AddSubDirectory(child, false);
    return child;
}

Ptr<FileSys_Directory> DirectoryiPhone::FindDirectory(const String& name) {
    if (name.empty()) return nullptr;
    if (DevicePath(name).Lowered() == mName.Lowered()) return this;
    for (FileSys_Directory* dir : mSubDirectories)
        if (Ptr<FileSys_Directory> found = dir->FindDirectory(name)) return found;
    return nullptr;
}

bool DirectoryiPhone::ExistFile(const String& name) { return mIndex.count(Symbol(name)) != 0; }

void DirectoryiPhone::AddIndexEntry(const String& name, const String& path) {
    const Symbol key(name.FileName());
    mIndex.emplace(key, FileEntryData{key, path});
}

FileInterface* DirectoryiPhone::OpenFile(const String& name, int mode) {
    if (IsDisabled()) return nullptr;
    String path;
    if (mode == eFileMode_Read) {
        auto it = mIndex.find(Symbol(name.FileName()));
        if (it == mIndex.end()) return nullptr;
        path = it->second.mPath;
    } else {
        path = ConfinedPath(name, "DirectoryiPhone::OpenFile");
        if (path.empty()) return nullptr;
    }
    FileiPhone* file = new FileiPhone;
    if (!file->Open(path, mode, GetFileType())) {
        delete file;
        return nullptr;
    }
    file->SetOwningDirectory(this);
    if (mode != eFileMode_Read) AddIndexEntry(name, path);
    return file;
}

void DirectoryiPhone::FileCopy(const String& source, const String& target) {
    const String from = ConfinedPath(source, "DirectoryiPhone::FileCopy");
    const String to = ConfinedPath(target, "DirectoryiPhone::FileCopy");
    if (from.empty() || to.empty()) return;
    FILE* in = fopen(from.c_str(), "rb");
    if (!in) return;
    std::vector<char> data;
    char block[65536];
    for (size_t n; (n = fread(block, 1, sizeof block, in)) > 0;) data.insert(data.end(), block, block + n);
    const bool read = !ferror(in);
    fclose(in);
    if (!read) return;
    // Written beside the target and moved over it once whole: a full disk
    // leaves an older target as it was.
    const String temp = to + ".tmp";
    FILE* out = fopen(temp.c_str(), "wb");
    if (!out) return;
    const bool written = fwrite(data.data(), 1, data.size(), out) == data.size();
    if (fclose(out) == 0 && written && rename(temp.c_str(), to.c_str()) == 0) {
        AddIndexEntry(target, to);
        return;
    }
    const int error = errno;
    unlink(temp.c_str());
    ConsoleMessage(0, "FileSystem") << "DirectoryiPhone::FileCopy: Unable to write " << to << " (" << std::strerror(error) << ")\n";
}

void DirectoryiPhone::DeleteFile(const String& name) {
    const String path = ConfinedPath(name, "DirectoryiPhone::DeleteFile");
    if (path.empty()) return;
    if (unlink(path.c_str()) != 0) {
        ConsoleMessage(0, "FileSystem") << "Unable to delete file: " << path << "\n";
        return;
    }
    auto it = mIndex.find(Symbol(name.FileName()));
    if (it != mIndex.end() && it->second.mPath == path) mIndex.erase(it);
}

namespace {
bool ReplaceFailed(const String& from, const String& to, const char* step) {
    ConsoleMessage(0, "FileSystem") << "DirectoryiPhone::ReplaceFile: Unable to replace " << to << " with " << from
                                    << " (" << step << ": " << std::strerror(errno) << ")\n";
    return false;
}
}  // namespace

bool DirectoryiPhone::ReplaceFile(const String& source, const String& target) {
    const String from = ConfinedPath(source, "DirectoryiPhone::ReplaceFile");
    const String to = ConfinedPath(target, "DirectoryiPhone::ReplaceFile");
    if (from.empty() || to.empty()) return false;
    // The data reaches the disk before the new name does.
    const int fd = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ReplaceFailed(from, to, "open");
    struct stat old;
    if (stat(to.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);   // the replacement keeps the old access
    const bool synced = fsync(fd) == 0;
    const int error = errno;
    close(fd);
    errno = error;
    if (!synced) return ReplaceFailed(from, to, "fsync");
    return MoveSyncedFile(source, from, target, to);
}

bool DirectoryiPhone::CloseAndReplaceFile(FileInterface* file, const String& source, const String& target) {
    FileiPhone* device = dynamic_cast<FileiPhone*>(file);
    if (!device || file->GetOwningDirectory() != this) return FileSys_Directory::CloseAndReplaceFile(file, source, target);
    const String from = ConfinedPath(source, "DirectoryiPhone::ReplaceFile");
    const String to = ConfinedPath(target, "DirectoryiPhone::ReplaceFile");
    if (from.empty() || to.empty()) {
        CloseFile(file);
        return false;
    }
    if (device->GetFilename() != from) return FileSys_Directory::CloseAndReplaceFile(file, source, target);
    // As ReplaceFile, on the descriptor that wrote the bytes.
    struct stat old;
    if (stat(to.c_str(), &old) == 0) device->SetAccessBits(old.st_mode & 07777);
    const bool synced = device->SyncToDisk();
    const int error = errno;
    const bool closed = CloseFile(file);
    errno = error;
    if (!synced) return ReplaceFailed(from, to, "fsync");
    return closed && MoveSyncedFile(source, from, target, to);
}

bool DirectoryiPhone::MoveSyncedFile(const String& source, const String& from, const String& target,
                                     const String& to) {
    if (rename(from.c_str(), to.c_str()) != 0) return ReplaceFailed(from, to, "rename");
    // And the rename itself, recorded in the folder: a save reported as made
    // must still be there after a power loss.
    const String folder = to.PathName().empty() ? mName : to.PathName();
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    auto it = mIndex.find(Symbol(source.FileName()));
    if (it != mIndex.end() && it->second.mPath == from) mIndex.erase(it);
    AddIndexEntry(target, to);
    return true;
}

bool DirectoryiPhone::OpenEnumeration(const StringMask& mask) {
    CloseEnumeration();
    const String folder = mask.HasFilePath() ? FolderPath(mask.PathName()) : mName;
    mpEnumeration = opendir(folder.c_str());
    mEnumerationPath = folder;
    return mpEnumeration != nullptr;
}

void DirectoryiPhone::CloseEnumeration() {
    if (mpEnumeration) closedir(mpEnumeration);
    mpEnumeration = nullptr;
}

String DirectoryiPhone::FindFirst(const StringMask& mask) {
    if (IsDisabled() || !OpenEnumeration(mask)) return String();
    return FindNext(mask);
}

String DirectoryiPhone::FindNext(const StringMask& mask) {
    if (IsDisabled() || !mpEnumeration) return String();
    const StringMask pattern(mask.FileName());
    while (const dirent* entry = readdir(mpEnumeration)) {
        const String name(entry->d_name);
        if (IsRegularFile(mEnumerationPath + name, entry) && pattern == name) return name;
    }
    CloseEnumeration();
    return String();
}

String DirectoryiPhone::FindFirstDir(const StringMask& mask) {
    if (IsDisabled() || !OpenEnumeration(mask)) return String();
    return FindNextDir(mask);
}

String DirectoryiPhone::FindNextDir(const StringMask&) {
    if (IsDisabled() || !mpEnumeration) return String();
    while (const dirent* entry = readdir(mpEnumeration)) {
        const String name(entry->d_name);
        if (name[0] != '.' && IsFolder(mEnumerationPath + name, entry)) return GetPath() + name + "/";
    }
    CloseEnumeration();
    return String();
}

int DirectoryiPhone::GetAccessMode(const String& name) {
    const String path = ConfinedPath(name, "DirectoryiPhone::GetAccessMode");
    if (path.empty()) return 0;
    int mode = 0;
    if (access(path.c_str(), W_OK) == 0) mode |= 1;
    if (access(path.c_str(), R_OK) == 0) mode |= 2;
    return mode;
}

bool DirectoryiPhone::Chmod(const String& name, int mode) {
    const String path = ConfinedPath(name, "DirectoryiPhone::Chmod");
    if (path.empty()) return false;
    return chmod(path.c_str(), (mode & 1) ? (S_IRUSR | S_IWUSR) : S_IRUSR) == 0;
}
