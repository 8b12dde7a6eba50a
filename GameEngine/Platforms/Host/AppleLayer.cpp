// The platform's plain functions over the host: folders from HostSystem, alerts
// to the console (no dialog is presented), the system text from uname.
#include "Platforms/Host/AppleLayer.h"

#include <cstdio>
#include <cstring>

#include "Foundation/ConsoleBase.h"
#include "Platforms/Host/HostServices.h"
#include "Platforms/Host/HostSystem.h"

static QVN_AlertDelegate* spAlertDelegate = nullptr;

void QVN_AlertDelegate::willPresentAlertView() { GetHostServices().mAlert.mSetSuspendGameLoop(true); }
void QVN_AlertDelegate::alertViewDidDismiss() { GetHostServices().mAlert.mSetSuspendGameLoop(false); }

static const char* CopyToBuffer(char* buffer, size_t size, const String& text) {
    std::snprintf(buffer, size, "%s", text.c_str());
    return buffer;
}

void Apple_Initialize() {
    if (!spAlertDelegate) spAlertDelegate = new QVN_AlertDelegate();
}

void Apple_Shutdown() {
    delete spAlertDelegate;
    spAlertDelegate = nullptr;
}

QVN_AlertDelegate* Apple_GetAlertDelegate() {
    Apple_Initialize();
    return spAlertDelegate;
}

void Apple_Alert(const char* text, const char* arg) {
    ConsoleMessage(0, "Platform") << "Apple_Alert: " << (text ? text : "") << (arg && *arg ? " " : "")
                                  << (arg ? arg : "") << "\n";
}

const char* Apple_GetBundleResourceDirectory() {
    static char sBuffer[2048];
    return CopyToBuffer(sBuffer, sizeof sBuffer, HostSystem::GetResourceFolder());
}

const char* Apple_GetBundleDocumentsDirectory() {
    static char sBuffer[1024];
    const String folder = HostSystem::GetUserFolder();
    if (folder.empty()) return nullptr;
    return CopyToBuffer(sBuffer, sizeof sBuffer, folder);
}

void Apple_GetSystemLanguage(char* buffer) { CopyToBuffer(buffer, 1024, HostSystem::GetPreferredLanguage()); }

const char* Apple_GetOSString() {
    static char sBuffer[512];
    std::snprintf(sBuffer, sizeof sBuffer, "Mac: %s, %s", HostSystem::GetOSName().c_str(),
                  HostSystem::GetOSVersion().c_str());
    return sBuffer;
}

const char* Apple_GetCPUString() { return ""; }
const char* Apple_GetGPUString() { return ""; }
bool Apple_IsNetworkAvailable() { return false; }
bool Apple_GlobalData_Set(const char*, const char*, const char*) { return false; }
bool Apple_GlobalData_Set_Int(const char*, const char*, int) { return false; }
bool Apple_GlobalData_Get(const char*, const char*, char*, int) { return false; }
void Apple_OpenURL(const char*) {}
