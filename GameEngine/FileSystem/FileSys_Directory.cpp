// Directory base behaviour: the search rules, sorted sub-directories,
// disabling, and hanging archives and zips under their folder.
#include "FileSystem/FileSys_Directory.h"

#include <algorithm>

#include "FileSystem/DirectoryZip.h"
#include "FileSystem/FileSysBase.h"
#include "FileSystem/QVArchive.h"

FileSys_Directory::~FileSys_Directory() {
    if (FileSysBase* fs = FileSysBase::pgFileSys) {
        // A home that dies with its directory is forgotten rather than left dangling.
        for (int n = 0; n < FileSysBase::eHome_Count; ++n)
            if (fs->GetHomeDir(n) == this) fs->SetHomeDirectory(n, nullptr);
        if (fs->GetWorkingDirectoryPtr() == this) {
            fs->SetWorkingDirectory(nullptr);
            fs->GoHome(FileSysBase::eHome_GameData);
        }
        fs->RemoveDirectory(this);
    }
    DeleteSubDirectories();
}

void FileSys_Directory::DeleteSubDirectories() {
    std::list<FileSys_Directory*> subs;
    subs.swap(mSubDirectories);
    for (FileSys_Directory* dir : subs) delete dir;
}

void FileSys_Directory::Init(const String& name, bool openSubDirectories, FileFlags flags) {
    SetDirectoryName(name);
    mFlags = (flags & ~eFileType_Disabled) | (mFlags & eFileType_Disabled);
    if (openSubDirectories) OpenSubDirectories();
    SetFileType(flags);
}

void FileSys_Directory::Disable(bool disable, bool recursive, String filter) {
    if (filter.empty() || GetDirectoryName().HasSubstringCaseInsensitive(filter)) {
        if (disable) mFlags |= eFileType_Disabled;
        else mFlags &= ~eFileType_Disabled;
    }
    if (recursive)
        for (FileSys_Directory* dir : mSubDirectories) dir->Disable(disable, true, filter);
}

void FileSys_Directory::AddSubDirectory(Ptr<FileSys_Directory> dir, bool front) {
    if (!dir) return;
    if (front) mSubDirectories.push_front(dir);
    else mSubDirectories.push_back(dir);
}

void FileSys_Directory::AddSubDirectorySorted(Ptr<FileSys_Directory> dir) {
    if (!dir) return;
    const String key = dir->GetDirectoryName().Lowered();
    auto it = std::find_if(mSubDirectories.begin(), mSubDirectories.end(),
                           [&](FileSys_Directory* d) { return !(d->GetDirectoryName().Lowered() < key); });
    mSubDirectories.insert(it, dir);
}

std::set<String> FileSys_Directory::GetSubDirectories() const {
    std::set<String> names;
    for (const FileSys_Directory* dir : mSubDirectories) names.insert(dir->GetDirectoryName());
    return names;
}

// Names matching the mask in this directory, in byte order.
static std::set<String> CollectMatches(FileSys_Directory& dir, const StringMask& mask) {
    std::set<String> found;
    for (String name = dir.FindFirst(mask); !name.empty(); name = dir.FindNext(mask)) found.insert(name);
    return found;
}

void FileSys_Directory::OpenArchives() {
    SetCWD();
    const String base = GetDirectoryName();
    // Archives already hung here (an earlier call) are not opened again.
    std::set<String> archives = CollectMatches(*this, StringMask("*.qvarch"));
    std::erase_if(archives, [&](const String& match) { return FindDirectory(base + match + "\\") != nullptr; });
    for (const String& match : archives) {
        QVArchive* archive = new QVArchive;
        archive->SetFileType(GetFileType());
        archive->InitAchive(base + match);
        AddSubDirectorySorted(archive);
    }
    for (const String& match : CollectMatches(*this, StringMask("*.zip"))) {
        DirectoryZip* zip = new DirectoryZip;
        zip->SetFileType(GetFileType());
        zip->InitZip(match);
        AddSubDirectorySorted(zip);
    }
    for (FileSys_Directory* dir : mSubDirectories) dir->OpenArchives();
}

FileInterface* FileSys_Directory::OpenFile(const Symbol&, int) { return nullptr; }

bool FileSys_Directory::CloseFile(FileInterface* file) {
    if (!file) return false;
    const bool closed = file->Close();
    delete file;
    return closed;
}

bool FileSys_Directory::GetFileAttributes(const String&, FileAttributes&) { return false; }
bool FileSys_Directory::PrefetchFile(const String&, int) { return false; }

void FileSys_Directory::GetResourceNames(std::set<String>& names, const StringMask& mask) {
    if (IsDisabled()) return;
    for (String name = FindFirst(mask); !name.empty(); name = FindNext(mask)) names.insert(name.Lowered().FileName());
    for (FileSys_Directory* dir : mSubDirectories) dir->GetResourceNames(names, mask);
}

void FileSys_Directory::GetResourceNames(std::map<String, String>& names, const StringMask& mask) {
    if (IsDisabled()) return;
    for (String name = FindFirst(mask); !name.empty(); name = FindNext(mask)) {
        const String lower = name.Lowered();
        names.emplace(lower.FileName(), GetDirectoryName() + lower);
    }
    for (FileSys_Directory* dir : mSubDirectories) dir->GetResourceNames(names, mask);
}

Ptr<FileSys_Directory> FileSys_Directory::FindResourceDirectory(const String& name) {
    if (IsDisabled()) return nullptr;
    if (ExistFile(name)) return this;
    for (FileSys_Directory* dir : mSubDirectories) {
        if (Ptr<FileSys_Directory> found = dir->FindResourceDirectory(name)) {
            if (FileSysBase::pgFileSys) FileSysBase::pgFileSys->ChangeDir(found);
            return found;
        }
    }
    return nullptr;
}

bool FileSys_Directory::GetResourceInfo(FileResourceInfo&) { return false; }

bool FileSys_Directory::CompleteFileName(String& name) {
    Ptr<FileSys_Directory> dir = FindResourceDirectory(name);
    if (!dir) return false;
    name = dir->GetDirectoryName() + name;
    return true;
}

bool FileSys_Directory::ReplaceFile(const String&, const String&) { return false; }

bool FileSys_Directory::CloseAndReplaceFile(FileInterface* file, const String& source, const String& target) {
    const bool closed = CloseFile(file);
    return closed && ReplaceFile(source, target);
}

bool FileSys_Directory::HasAvailableSpace(unsigned long, unsigned long, bool) { return true; }

void FileSys_Directory::SetFileType(FileFlags flags) {
    mFlags = (flags & ~eFileType_Disabled) | (mFlags & eFileType_Disabled);
    for (FileSys_Directory* dir : mSubDirectories) dir->SetFileType(flags);
}

FileFlags FileSys_Directory::GetFileType() const {
    if (IsROMFile()) return eFileType_ROM;
    if (IsFlashFile()) return eFileType_Flash;
    if (IsCNTFile()) return eFileType_CNT;
    return eFileType_Ordinary;
}

bool FileSys_Directory::DoRetry() {
    const FileSysBase* fs = FileSysBase::pgFileSys;
    if (!fs) return false;
    if (IsROMFile()) return fs->DoROMRetry();
    if (IsFlashFile()) return fs->DoFlashRetry();
    return false;
}
