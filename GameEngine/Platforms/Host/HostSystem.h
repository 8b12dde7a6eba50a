// What the host system tells the platform layer: the resource folder (the bundle),
// the user's data folder, the preferred language, the processor count and the
// OS name and version.
#pragma once

#include "Foundation/String.h"

class HostSystem {
public:
    // Overrides from the command line; empty restores the default.
    static void SetResourceFolder(const String& folder);
    static void SetUserFolder(const String& folder);

    // The given folder, else the program's folder when it holds "Pack", else the
    // bundled demo beside the build folder, else the program's folder. No trailing "/".
    static String GetResourceFolder();
    // The folder the running program lives in.
    static String GetProgramFolder();
    // The given folder, else $XDG_DATA_HOME (or ~/.local/share) + "/qvengine/" + the
    // resource folder's name; the folders above it are created with mode 0700.
    // Empty when neither the variables nor the given folder say where.
    static String GetUserFolder();
    // The locale's language (LC_ALL, LC_MESSAGES, LANG) in the form "en", "fr",
    // "zh-Hans", "zh-Hant"; "en" for the C locale or none.
    static String GetPreferredLanguage();
    static String LanguageOfLocale(const String& locale);
    // The processors this process may run on (its affinity mask), at least 1.
    static int GetProcessorCount();
    // uname's system name and release.
    static String GetOSName();
    static String GetOSVersion();
    // Makes the folder and its missing parents with mode 0700; false on failure.
    static bool MakeFolders(const String& folder);
};
