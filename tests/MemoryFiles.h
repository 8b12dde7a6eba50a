// Meta streams over files kept in memory, for the tests and the benches:
// files by lower-cased name; a stream written and closed lands here.
#pragma once

#include <algorithm>
#include <map>
#include <string>

#include "FileSystem/FileMemory.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/ObjectModelServices.h"

class MemoryFiles {
public:
    std::map<std::string, std::string> mFiles;
    int mPeakOpen = 0;   // the most files open at once

    void Install() {
        GetObjectModelServices().mMetaStream = MetaStream::Services::Of(
            [this](const String& name, int mode) -> FileInterface* {
                const std::string key = name.Lowered();
                if (!(mode & eFileMode_Write) && !mFiles.count(key)) return nullptr;
                FileMemory* file = new FileMemory();
                file->Open(name, mode, 0);
                file->SetFilename(name);
                if (!(mode & eFileMode_Write)) {
                    const std::string& bytes = mFiles[key];
                    file->Write(bytes.data(), (int)bytes.size());
                    file->Seek(0, eSeek_Begin);
                }
                mWriting[file] = (mode & eFileMode_Write) ? key : std::string();
                mPeakOpen = std::max(mPeakOpen, (int)mWriting.size());
                return file;
            },
            [this](FileInterface* file) {
                const std::string key = mWriting[file];
                mWriting.erase(file);
                if (!key.empty()) {
                    std::string bytes((size_t)file->FileSize(), '\0');
                    file->Seek(0, eSeek_Begin);
                    file->Read(bytes.data(), (int)bytes.size());
                    mFiles[key] = bytes;
                }
                file->Close();
                delete file;
            });
        GetObjectModelServices().mCache.mResourceExists = [this](const String& name) {
            return mFiles.count(name.Lowered()) != 0;
        };
    }
    static void Uninstall() {
        GetObjectModelServices().mMetaStream = MetaStream::Services();
        GetObjectModelServices().mCache = ObjCacheMgr::Services();
    }

private:
    std::map<FileInterface*, std::string> mWriting;
};
