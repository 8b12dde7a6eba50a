// A device folder: mirrors a POSIX folder tree and indexes its regular files
// by the Symbol of their bare names. Names used to write, copy, create or
// delete are confined to the folder.
#pragma once

#include <dirent.h>

#include <map>

#include "FileSystem/FileSys_Directory.h"

class DirectoryiPhone : public FileSys_Directory {
public:
    // One indexed file: its key and its full path.
    struct FileEntryData {
        Symbol mKey;
        String mPath;
    };

    DirectoryiPhone() = default;
    ~DirectoryiPhone() override;

    // The name is the folder's path; it is kept with "/" separators and a trailing "/".
    void Init(const String& name, bool openSubDirectories, FileFlags flags) override;
    void SetDirectoryName(const String& name) override;
    bool SetCWD() override;
    void OpenSubDirectories() override;
    Ptr<FileSys_Directory> CreateSubDirectory(const String& name) override;
    Ptr<FileSys_Directory> FindDirectory(const String& name) override;
    void ClearDirectory() override { DeleteSubDirectories(); }
    bool ExistFile(const String& name) override;
    FileInterface* OpenFile(const String& name, int mode) override;
    void FileCopy(const String& source, const String& target) override;
    void DeleteFile(const String& name) override;
    // fsync of the source (given the old target's access bits), then rename; the
    // index follows.
    bool ReplaceFile(const String& source, const String& target) override;
    // The same through the descriptor that wrote a file this folder opened,
    // without opening it again; any other file is closed and replaced by name.
    bool CloseAndReplaceFile(FileInterface* file, const String& source, const String& target) override;
    String FindFirstDir(const StringMask& mask) override;
    String FindNextDir(const StringMask& mask) override;
    String FindFirst(const StringMask& mask) override;
    String FindNext(const StringMask& mask) override;
    int GetAccessMode(const String& name) override;
    // Bit 0 makes the file owner-writeable; the owner may always read it.
    bool Chmod(const String& name, int mode) override;

    // The device path a caller's name stands for inside this folder: a name that
    // already begins with the folder's path is taken as given, others are joined
    // to it. Empty (and logged) for absolute names elsewhere, ".." and NUL.
    String ConfinedPath(const String& name, const char* caller) const;

private:
    bool OpenEnumeration(const StringMask& mask);
    void CloseEnumeration();
    void AddIndexEntry(const String& name, const String& path);
    // The rename of a synced source over its target, recorded in the folder.
    bool MoveSyncedFile(const String& source, const String& from, const String& target, const String& to);

    DIR* mpEnumeration = nullptr;
    String mEnumerationPath;
    std::map<Symbol, FileEntryData> mIndex;
};
