// File-system front: search-list lookups, opens and closes by name, homes and
// the per-thread working directory.
#include "FileSystem/FileSysBase.h"

#include <algorithm>

#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaClassDescription.h"

FileSysBase* FileSysBase::pgFileSys = nullptr;

FileSysBase::FileSysBase() { pgFileSys = this; }

FileSysBase::~FileSysBase() {
    Shutdown();
    if (pgFileSys == this) pgFileSys = nullptr;
}

FileSysBase::ThreadData& FileSysBase::GetThreadData() const { return *mThreadData; }

void FileSysBase::AddDirectory(Ptr<FileSys_Directory> dir, bool front) {
    if (!dir || IsInSearchList(dir)) return;
    if (front) mSearchList.push_front(dir);
    else mSearchList.push_back(dir);
}

void FileSysBase::RemoveDirectory(Ptr<FileSys_Directory> dir) {
    auto it = std::find(mSearchList.begin(), mSearchList.end(), dir.get());
    if (it == mSearchList.end()) return;
    ConsoleMessage(1, "FileSystem") << "RemoveDirectory" << ": Removing -: " << dir->GetDirectoryName() << "\n";
    mSearchList.erase(it);
}

bool FileSysBase::IsInSearchList(const FileSys_Directory* dir) const {
    return std::find(mSearchList.begin(), mSearchList.end(), dir) != mSearchList.end();
}

void FileSysBase::SetHomeDirectory(int n, Ptr<FileSys_Directory> dir) {
    if (n < 0 || n >= eHome_Count) return;
    mHomes[n] = dir;
    if (!dir) return;
    static const char* const kLabels[eHome_Count] = {
        "User directory is: ", "Project directory is: ", "Game Data directory is: ", "Tool directory is: "};
    ConsoleMessage(1) << kLabels[n] << dir->GetDirectoryName() << "\n";
}

Ptr<FileSys_Directory> FileSysBase::GetHomeDir(int n) const {
    return n >= 0 && n < eHome_Count ? mHomes[n] : nullptr;
}

String FileSysBase::GetHomeDirName(int n) const {
    Ptr<FileSys_Directory> home = GetHomeDir(n);
    return home ? home->GetDirectoryName() : String();
}

bool FileSysBase::GoHome(int n) {
    Ptr<FileSys_Directory> home = GetHomeDir(n);
    return home && ChangeDir(home);
}

bool FileSysBase::ChangeDir(Ptr<FileSys_Directory> dir) {
    if (!dir || !dir->SetCWD()) return false;
    GetThreadData().mpWorkingDirectory = dir;
    return true;
}

bool FileSysBase::ChangeDir(const String& name) { return ChangeDir(FindDirectory(name)); }

void FileSysBase::SetWorkingDirectory(Ptr<FileSys_Directory> dir) { GetThreadData().mpWorkingDirectory = dir; }

Ptr<FileSys_Directory> FileSysBase::GetWorkingDirectoryPtr() const { return GetThreadData().mpWorkingDirectory; }

String FileSysBase::GetWorkingDirectory() const {
    Ptr<FileSys_Directory> wd = GetWorkingDirectoryPtr();
    return wd ? wd->GetDirectoryName() : String();
}

String FileSysBase::FindFirst(const StringMask& mask) {
    Ptr<FileSys_Directory> wd = GetWorkingDirectoryPtr();
    return wd ? wd->FindFirst(mask) : String();
}

String FileSysBase::FindNext(const StringMask& mask) {
    Ptr<FileSys_Directory> wd = GetWorkingDirectoryPtr();
    return wd ? wd->FindNext(mask) : String();
}

Ptr<FileSys_Directory> FileSysBase::FindDirectory(const String& name) {
    for (FileSys_Directory* dir : mSearchList)
        if (Ptr<FileSys_Directory> found = dir->FindDirectory(name)) return found;
    return nullptr;
}

Ptr<FileSys_Directory> FileSysBase::FindResourceDirectory(const String& name) {
    for (FileSys_Directory* dir : mSearchList)
        if (Ptr<FileSys_Directory> found = dir->FindResourceDirectory(name)) return found;
    return nullptr;
}

// Every index (folders, archives, zips) holds bare names, so a resource is found
// by the file-name part of its name, whichever separator the folder part uses.
bool FileSysBase::ExistResource(const String& name) {
    const String bare = name.FileName();
    return !bare.empty() && FindResourceDirectory(bare);
}

FileInterface* FileSysBase::OpenFile(const String& name, int mode, FileFlags flags) {
    const String resource = mode == eFileMode_Read ? name.FileName() : name;
    Ptr<FileSys_Directory> dir;
    if (mode == eFileMode_Write) {
        if (ChangeDir(name.PathName()) || GoHome(eHome_GameData)) dir = GetWorkingDirectoryPtr();
    } else if (flags == (eFileType_ROM | eFileType_Flash)) {
        dir = FindResourceDirectory(resource);
        if (dir && !dir->GetPath().Extention().IsEquivalentTo("qvarch")) dir = nullptr;
    } else {
        dir = FindResourceDirectory(resource);
    }
    if (!dir) return nullptr;
    FileInterface* file = dir->OpenFile(resource, mode);
    if (!file) return nullptr;
    file->SetOwningDirectory(dir);
    // The open shows the folder is there: no need to ask the disk again.
    SetWorkingDirectory(dir);
    return file;
}

bool FileSysBase::CloseFile(FileInterface* file) {
    if (!file) return false;
    if (Ptr<FileSys_Directory> dir = file->GetOwningDirectory()) return dir->CloseFile(file);
    const bool closed = file->Close();
    delete file;
    return closed;
}

void FileSysBase::CloseFile(Ptr<FileInterface>& file) {
    FileInterface* raw = file.get();
    file = nullptr;
    CloseFile(raw);
}

static const char kReplacementSuffix[] = ".tmp";

FileInterface* FileSysBase::OpenReplacement(const String& name) {
    return name.empty() ? nullptr : OpenFile(name + kReplacementSuffix, eFileMode_Write, 0);
}

bool FileSysBase::CloseReplacement(FileInterface* file, bool keep) {
    if (!file) return false;
    const String temp = file->GetFilename();
    Ptr<FileSys_Directory> dir = file->GetOwningDirectory();
    if (!dir || !temp.EndsWith(kReplacementSuffix)) return CloseFile(file) && keep;
    const String target = temp.substr(0, temp.size() - (sizeof kReplacementSuffix - 1));
    if (keep && dir->CloseAndReplaceFile(file, temp, target)) return true;
    if (!keep) dir->CloseFile(file);
    dir->DeleteFile(temp);
    return false;
}

int FileSysBase::GetAccessMode(const String& name) {
    Ptr<FileSys_Directory> dir = FindResourceDirectory(name);
    return dir ? dir->GetAccessMode(name) : 0;
}

void FileSysBase::Chmod(const String& name, int mode) {
    if (Ptr<FileSys_Directory> dir = FindResourceDirectory(name)) dir->Chmod(name, mode);
}

void FileSysBase::FileCopy(const String& source, const String& target) {
    if (Ptr<FileSys_Directory> dir = FindResourceDirectory(source)) dir->FileCopy(source, target);
}

void FileSysBase::DeleteFile(const String& name) {
    if (Ptr<FileSys_Directory> dir = FindResourceDirectory(name)) dir->DeleteFile(name);
}

void FileSysBase::PrefetchFile(const String& name, int priority) {
    if (Ptr<FileSys_Directory> dir = FindResourceDirectory(name)) dir->PrefetchFile(name, priority);
}

Ptr<FileSys_Directory> FileSysBase::CreateDir(const String& path) {
    String known = path;
    std::list<String> missing;  // deepest first
    Ptr<FileSys_Directory> dir;
    while (!(dir = FindDirectory(known))) {
        if (known.size() <= 1) return nullptr;  // the root itself is unknown
        known.pop_back();
        missing.push_front(known.FileName());
        known = known.PathName();
        if (known.empty()) return nullptr;
    }
    for (const String& level : missing) {
        dir = dir->CreateSubDirectory(level);
        if (!dir) return nullptr;
    }
    return dir;
}

bool FileSysBase::CompleteFileName(String& name) {
    if (name.empty()) return false;
    const String head = name.substr(0, name.find(';'));
    if (head.find('\\') != String::npos) return true;
    if (name.size() >= 3 && name[1] == ':') return true;
    for (FileSys_Directory* dir : mSearchList)
        if (dir->CompleteFileName(name)) return true;
    return false;
}

void FileSysBase::GetResourceNames(std::set<String>& names, const StringMask& mask) {
    for (FileSys_Directory* dir : mSearchList) dir->GetResourceNames(names, mask);
}

void FileSysBase::GetResourceNames(std::set<String>& names, const MetaClassDescription* type) {
    if (!type) return;
    GetResourceNames(names, StringMask(String("*.") + (type->mpExt ? type->mpExt : "")));
}

void FileSysBase::Shutdown() {
    for (auto& home : mHomes) home = nullptr;
    GetThreadData().mpWorkingDirectory = nullptr;
}
