// The engine's one file system: four home directories, an ordered search list
// of directories and a per-thread working directory. Every resource is found,
// opened and closed by name through it.
#pragma once

#include <list>
#include <set>

#include "FileSystem/FileSys_Directory.h"
#include "Foundation/TlsPtr.h"

class MetaClassDescription;

class FileSysBase {
public:
    using ResourceInfo = FileResourceInfo;

    // Home directory slots.
    enum { eHome_User = 0, eHome_Project = 1, eHome_GameData = 2, eHome_Tool = 3, eHome_Count = 4 };

    // Per-thread state: the working directory.
    struct ThreadData {
        Ptr<FileSys_Directory> mpWorkingDirectory;
    };

    static FileSysBase* pgFileSys;

    FileSysBase();
    virtual ~FileSysBase();

    // The search list does not own its directories.
    void AddDirectory(Ptr<FileSys_Directory> dir, bool front);
    void RemoveDirectory(Ptr<FileSys_Directory> dir);
    bool IsInSearchList(const FileSys_Directory* dir) const;
    const std::list<FileSys_Directory*>& GetSearchList() const { return mSearchList; }

    void SetHomeDirectory(int n, Ptr<FileSys_Directory> dir);
    Ptr<FileSys_Directory> GetHomeDir(int n) const;
    String GetHomeDirName(int n) const;
    bool GoHome(int n);

    bool ChangeDir(Ptr<FileSys_Directory> dir);
    bool ChangeDir(const String& name);
    void SetWorkingDirectory(Ptr<FileSys_Directory> dir);
    Ptr<FileSys_Directory> GetWorkingDirectoryPtr() const;
    String GetWorkingDirectory() const;

    String FindFirst(const StringMask& mask);
    String FindNext(const StringMask& mask);
    Ptr<FileSys_Directory> FindDirectory(const String& name);
    Ptr<FileSys_Directory> FindResourceDirectory(const String& name);
    bool ExistResource(const String& name);

    // Mode 1 writes into the directory named by the path part (else the
    // game-data home); flags 6 opens only members of engine archives.
    FileInterface* OpenFile(const String& name, int mode, FileFlags flags);
    bool CloseFile(FileInterface* file);
    void CloseFile(Ptr<FileInterface>& file);
    // A file written whole or not at all: the bytes go to "<name>.tmp", which
    // moves over the name (synced) only when `keep` and every write and the
    // close succeeded; otherwise it is deleted and an older file stays as it was.
    FileInterface* OpenReplacement(const String& name);
    bool CloseReplacement(FileInterface* file, bool keep);

    int GetAccessMode(const String& name);
    void Chmod(const String& name, int mode);
    void FileCopy(const String& source, const String& target);
    void DeleteFile(const String& name);
    void PrefetchFile(const String& name, int priority);
    // Creates the missing levels of a path ending with a separator below the
    // deepest known directory; returns the last one created.
    Ptr<FileSys_Directory> CreateDir(const String& path);
    bool CompleteFileName(String& name);
    void GetResourceNames(std::set<String>& names, const StringMask& mask);
    // The names with the type's extension; nothing for a null type.
    void GetResourceNames(std::set<String>& names, const MetaClassDescription* type);

    void HandleCorruptFile() {}
    bool DoROMRetry() const { return false; }
    bool DoFlashRetry() const { return false; }

    // Clears the homes and the working directory.
    void Shutdown();

private:
    ThreadData& GetThreadData() const;

    Ptr<FileSys_Directory>        mHomes[eHome_Count];
    std::list<FileSys_Directory*> mSearchList;
    mutable TlsPtr<ThreadData>    mThreadData;
};
