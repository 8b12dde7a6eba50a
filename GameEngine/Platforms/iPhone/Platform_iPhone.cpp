// The phone's platform object: the user's documents folder.
#include "Platforms/iPhone/Platform_iPhone.h"

#include "FileSystem/DirectoryiPhone.h"
#include "Foundation/ConsoleBase.h"
#include "Platforms/Host/AppleLayer.h"
#include "Platforms/Host/HostSystem.h"

// Device folder file type of the documents folder.
static constexpr FileFlags kFolderFlash = eFileType_Flash;

void Platform_iPhone::GetSystemInformation(SystemInformation& info) {
    info.mWorkerThreads = HostSystem::GetProcessorCount();
}

Ptr<FileSys_Directory> Platform_iPhone::CreateUserDirectory() {
    const char* documents = Apple_GetBundleDocumentsDirectory();
    if (!documents || !*documents) return nullptr;
    String folder(documents);
    if (!HostSystem::MakeFolders(folder)) {
        ConsoleMessage(0, "Platform") << "Platform_iPhone::CreateUserDirectory: cannot create \"" << folder << "\"\n";
        return nullptr;
    }
    if (!folder.EndsWith("/")) folder += "/";
    Ptr<FileSys_Directory> dir(new DirectoryiPhone());
    dir->Init(folder, false, kFolderFlash);
    return dir;
}
