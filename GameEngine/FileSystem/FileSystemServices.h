// What the FileSystem layer needs of the layers above it, one group per class that
// needs it. Filled in by the engine's ConnectServices() (and by tests); an
// operation not filled in does nothing and answers false, 0 or null.
#pragma once

#include "FileSystem/QVArchive.h"

struct FileSystemServices {
    QVArchive::Services mArchive;
};

inline FileSystemServices& GetFileSystemServices() {
    static FileSystemServices sServices;
    return sServices;
}
