// Writing a built archive to a file, for the content tools that pack one.
#pragma once

#include <cstdio>
#include <filesystem>

#include "FileSystem/DirectoryiPhone.h"
#include "FileSystem/FileSysBase.h"
#include "FileSystem/QVArchive.h"
#include "FileSystem/QVArchiveBuilder.h"
#include "Foundation/ConsoleBase.h"
#include "ToolIO.h"

// Composes the builder's archive at `out` (through its temporary file and a
// rename) with a file system over its folder; false, with a message naming
// the tool, when it cannot be written.
inline bool WriteArchive(QVArchiveBuilder& builder, const std::filesystem::path& out, const char* tool) {
    // The file system's bookkeeping of the folder (level 1) is no news to the tool's user.
    ConsoleBase::SetQuietEcho(true);
    FileSysBase fileSys;
    DirectoryiPhone* outFolder = new DirectoryiPhone;
    outFolder->Init(out.parent_path().string(), false, eFileType_Ordinary);
    fileSys.AddDirectory(outFolder, true);
    bool ok = true;
    {
        QVArchive archive;
        ok = builder.Compose(archive, ToolTempPath(out.string()));
        QVArchive::Shutdown();
    }
    delete outFolder;
    return ToolCommit(tool, out.string(), ok);
}
