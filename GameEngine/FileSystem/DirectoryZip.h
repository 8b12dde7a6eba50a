// A zip file used as a read-only directory. Its table is read once through the
// engine's own file system (so a zip may lie inside an archive); members open
// as FileZip and inflate while being read, each on a reader handle from the
// zip's own pool of eight.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include <unzip.h>

#include "Containers/Map.h"
#include "FileSystem/FileSys_Directory.h"

class DirectoryZip : public FileSys_Directory {
public:
    // A member: its place in the central directory as minizip reports it
    // (offset of its directory record, member number) and its uncompressed
    // size, 64-bit as a member may declare 4 GiB or more.
    struct zipFileInfo {
        uint32_t mPosInZipDirectory;
        uint32_t mNumOfFile;
        uint64_t mSize;

        unz_file_pos GetFilePos() const { return {mPosInZipDirectory, mNumOfFile}; }
    };
    using MemberMap = Map<String, zipFileInfo>;

    // Reader handles on this zip; shared with open members, which may outlive it.
    struct ReaderPool {
        static constexpr int kHandles = 8;
        String  mZipPath;
        unzFile mHandles[kHandles] = {};
        // Each handle's file, which minizip positions before every read, so a
        // member read whole may read its raw data through it too.
        FileInterface* mFiles[kHandles] = {};
        bool    mInUse[kHandles] = {};
        bool    mbOpened = false;
        ~ReaderPool();
        // A free handle, opened on first use; null when all are taken.
        int Acquire();
        void Release(int slot);
    };

    DirectoryZip();
    ~DirectoryZip() override;

    // Reads the zip's table; the name becomes path + "\\". A missing or damaged
    // zip is an empty directory; a member whose name does not fit the name
    // buffer is skipped with a message.
    bool InitZip(const String& path);

    bool SetCWD() override { return true; }
    Ptr<FileSys_Directory> CreateSubDirectory(const String&) override { return nullptr; }
    Ptr<FileSys_Directory> FindDirectory(const String& name) override;
    std::set<String> GetSubDirectories() const override { return {}; }
    bool ExistFile(const String&) override { return false; }
    // Mode 2 only; the name is looked up lower-cased, as given.
    FileInterface* OpenFile(const String& name, int mode) override;
    void FileCopy(const String&, const String&) override {}
    void DeleteFile(const String&) override {}
    String FindFirstDir(const StringMask&) override { return String(); }
    String FindNextDir(const StringMask&) override { return String(); }
    String FindFirst(const StringMask& mask) override;
    String FindNext(const StringMask& mask) override;
    int GetAccessMode(const String&) override { return 2; }
    bool Chmod(const String&, int) override { return false; }
    void GetResourceNames(std::set<String>& names, const StringMask& mask) override;
    void GetResourceNames(std::map<String, String>&, const StringMask&) override {}
    Ptr<FileSys_Directory> FindResourceDirectory(const String& name) override;
    bool CompleteFileName(String&) override { return false; }

    const MemberMap& GetMembers() const { return mMembers; }
    const std::set<String>& GetDirectoryNames() const { return mDirectoryNames; }

    // The engine's file callbacks for minizip.
    static void FillFileFuncs(zlib_filefunc_def& funcs);

private:
    static constexpr int kNameBufferSize = 1024;

    MemberMap mMembers;
    MemberMap::const_iterator mFindIt;
    std::set<String> mDirectoryNames;
    std::shared_ptr<ReaderPool> mpPool;
};

static_assert(sizeof(DirectoryZip::zipFileInfo) == 16, "zip member records are 16 bytes");
