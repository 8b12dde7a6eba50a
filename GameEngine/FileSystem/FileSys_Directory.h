// A searchable container of named files with an ordered list of owned
// sub-directories. Device folders, engine archives and zip files are all
// directories; the file system asks them in turn which one holds a resource.
#pragma once

#include <list>
#include <map>
#include <set>

#include "Containers/Ptr.h"
#include "FileSystem/FileInterface.h"
#include "Foundation/String.h"
#include "Foundation/StringMask.h"
#include "Foundation/Symbol.h"

// Carried by the interface only; no directory fills them.
struct FileAttributes {};
struct FileResourceInfo {};

class FileSys_Directory {
public:
    FileSys_Directory() = default;
    FileSys_Directory(const FileSys_Directory&) = delete;
    FileSys_Directory& operator=(const FileSys_Directory&) = delete;
    // Leaves the working directory and the search list, deletes the sub-directories.
    virtual ~FileSys_Directory();

    // Name, whether to open the sub-folders, storage flags.
    virtual void Init(const String& name, bool openSubDirectories, FileFlags flags);
    virtual String GetDirectoryName() const { return mName; }
    virtual void SetDirectoryName(const String& name) { mName = name; }
    virtual bool SetCWD() = 0;
    // Sets or clears the disabled bit where the name contains the filter
    // (ignoring case; an empty filter matches all), recursively when asked.
    virtual void Disable(bool disable, bool recursive, String filter);
    virtual bool IsDisabled() const { return (mFlags & eFileType_Disabled) != 0; }
    virtual void OpenSubDirectories() {}
    virtual Ptr<FileSys_Directory> CreateSubDirectory(const String& name) = 0;
    // The directory takes ownership of sub-directories added to it.
    virtual void AddSubDirectory(Ptr<FileSys_Directory> dir, bool front);
    // Keeps lower-case name order; equal names put the newcomer first.
    virtual void AddSubDirectorySorted(Ptr<FileSys_Directory> dir);
    virtual Ptr<FileSys_Directory> FindDirectory(const String& name) = 0;
    virtual std::set<String> GetSubDirectories() const;
    virtual void ClearDirectory() {}
    // Hangs every "*.qvarch" and "*.zip" here under this directory, then
    // recurses into every sub-directory.
    virtual void OpenArchives();
    virtual bool ExistFile(const String& name) = 0;
    virtual FileInterface* OpenFile(const Symbol& name, int mode);
    virtual FileInterface* OpenFile(const String& name, int mode) = 0;
    // Closes and deletes the file; returns the close result (false for null).
    virtual bool CloseFile(FileInterface* file);
    virtual bool GetFileAttributes(const String& name, FileAttributes& attributes);
    virtual bool PrefetchFile(const String& name, int priority);
    virtual void FileCopy(const String& source, const String& target) = 0;
    virtual void DeleteFile(const String& name) = 0;
    // Moves source over target in one step once source's bytes are on the disk,
    // so a crash leaves either the old target or the new one. False where the
    // directory cannot (the default: archives and zips are read-only).
    virtual bool ReplaceFile(const String& source, const String& target);
    // ReplaceFile for a source just written through a file of this directory,
    // still open: the file is closed (and deleted) in every case, and false
    // when closing fails. The default closes it, then replaces.
    virtual bool CloseAndReplaceFile(FileInterface* file, const String& source, const String& target);
    virtual String FindFirstDir(const StringMask& mask) = 0;
    virtual String FindNextDir(const StringMask& mask) = 0;
    virtual String FindFirst(const StringMask& mask) = 0;
    virtual String FindNext(const StringMask& mask) = 0;
    // Bit 0 writable, bit 1 readable.
    virtual int GetAccessMode(const String& name) = 0;
    virtual bool Chmod(const String& name, int mode) = 0;
    // Lower-cased bare names matching the mask, here and below.
    virtual void GetResourceNames(std::set<String>& names, const StringMask& mask);
    // Bare name -> full name; an earlier directory wins.
    virtual void GetResourceNames(std::map<String, String>& names, const StringMask& mask);
    // This directory when it holds the name, else the first sub-directory that
    // answers (which becomes the working directory); null when disabled.
    virtual Ptr<FileSys_Directory> FindResourceDirectory(const String& name);
    virtual bool GetResourceInfo(FileResourceInfo& info);
    // Prefixes the name with the holding directory's name.
    virtual bool CompleteFileName(String& name);
    virtual bool HasAvailableSpace(unsigned long bytes, unsigned long files, bool ask);
    // Replaces the storage flags (keeping the disabled bit), recursively.
    virtual void SetFileType(FileFlags flags);
    virtual bool IsROMFile() const { return (mFlags & eFileType_ROM) != 0; }
    virtual bool IsFlashFile() const { return (mFlags & eFileType_Flash) != 0; }
    virtual bool IsCNTFile() const { return (mFlags & eFileType_CNT) != 0; }
    // The storage kind: ROM, else flash, else CNT, else ordinary.
    virtual FileFlags GetFileType() const;
    virtual bool DoRetry();
    virtual String GetPath() const { return mName; }
    virtual void ResetFindFile() {}

    FileFlags GetFlagWord() const { return mFlags; }
    const std::list<FileSys_Directory*>& GetSubDirectoryList() const { return mSubDirectories; }

protected:
    // Deletes every sub-directory.
    void DeleteSubDirectories();

    std::list<FileSys_Directory*> mSubDirectories;
    FileFlags mFlags = 0;
    String    mName;
};
