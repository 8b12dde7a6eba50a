// The plain functions beneath the platform object: alerts, the bundle and
// documents folders, the preferred language and the system description.
#pragma once

#include "Foundation/Service.h"

// The delegate of system alerts: the game loop is suspended while one shows.
class QVN_AlertDelegate {
public:
    void willPresentAlertView();
    void alertViewDidDismiss();

    // What the delegate needs of the layers above, filled in by ConnectServices.
    struct Services {
        Service<void(bool suspend)> mSetSuspendGameLoop;   // Apple_SetSuspendGameLoop
    };
};

extern "C" {
void        Apple_Initialize();
void        Apple_Shutdown();
void        Apple_Alert(const char* text, const char* arg);
const char* Apple_GetBundleResourceDirectory();
const char* Apple_GetBundleDocumentsDirectory();   // null when there is none
void        Apple_GetSystemLanguage(char* buffer);  // 1024 bytes
const char* Apple_GetOSString();
const char* Apple_GetCPUString();
const char* Apple_GetGPUString();
bool        Apple_IsNetworkAvailable();
// No global data store here: every call fails and leaves the output as it was.
bool        Apple_GlobalData_Set(const char* store, const char* key, const char* value);
bool        Apple_GlobalData_Set_Int(const char* store, const char* key, int value);
bool        Apple_GlobalData_Get(const char* store, const char* key, char* buffer, int size);
void        Apple_OpenURL(const char* url);
}

// The alert delegate made by Apple_Initialize (null before it and after Apple_Shutdown).
QVN_AlertDelegate* Apple_GetAlertDelegate();
