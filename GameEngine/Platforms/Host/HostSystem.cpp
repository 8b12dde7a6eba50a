// Host system facts from /proc, the environment and uname.
#include "Platforms/Host/HostSystem.h"

#include <sched.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

static String sResourceFolder;
static String sUserFolder;

static String Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? String(v) : String();
}

static bool IsFolder(const String& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static String ProgramFolder() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    String path(buf, size_t(n));
    const size_t slash = path.rfind('/');
    return slash == 0 ? String("/") : String(path.substr(0, slash));
}

static String LastComponent(const String& folder) {
    String f(folder);
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    const size_t slash = f.rfind('/');
    return slash == String::npos ? f : String(f.substr(slash + 1));
}

String HostSystem::GetProgramFolder() { return ProgramFolder(); }

void HostSystem::SetResourceFolder(const String& folder) { sResourceFolder = folder; }
void HostSystem::SetUserFolder(const String& folder) { sUserFolder = folder; }

String HostSystem::GetResourceFolder() {
    String folder = sResourceFolder;
    if (folder.empty()) {
        const String program = ProgramFolder();
        folder = program;
        if (!IsFolder(program + "/Pack") && IsFolder(program + "/../demo/Pack")) folder = program + "/../demo";
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

String HostSystem::GetUserFolder() {
    if (!sUserFolder.empty()) return sUserFolder;
    String base = Env("XDG_DATA_HOME");
    if (base.empty() || base[0] != '/') {
        const String home = Env("HOME");
        if (home.empty()) return String();
        base = home + "/.local/share";
    }
    String game = LastComponent(GetResourceFolder());
    if (game.empty() || game == "." || game == ".." || game == "/") game = "game";
    return base + "/qvengine/" + game;
}

String HostSystem::LanguageOfLocale(const String& locale) {
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.StartsWith("C.")) return "en";
    const size_t end = locale.find_first_of("_.@");
    String language(locale.substr(0, end));
    language.ToLower();
    if (language != "zh") return language;
    // Chinese: the script follows the territory (or an explicit script modifier).
    const String rest = locale.Lowered();
    const bool traditional = rest.find("_tw") != String::npos || rest.find("_hk") != String::npos ||
                             rest.find("_mo") != String::npos || rest.find("hant") != String::npos;
    return traditional ? "zh-Hant" : "zh-Hans";
}

String HostSystem::GetPreferredLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const String v = Env(name);
        if (!v.empty()) return LanguageOfLocale(v);
    }
    return "en";
}

String HostSystem::GetOSName() {
    struct utsname u;
    return uname(&u) == 0 ? String(u.sysname) : String();
}

int HostSystem::GetProcessorCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? (int)online : 1;
}

String HostSystem::GetOSVersion() {
    struct utsname u;
    return uname(&u) == 0 ? String(u.release) : String();
}

bool HostSystem::MakeFolders(const String& folder) {
    if (folder.empty()) return false;
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && folder[i] != '/') continue;
        const String part(folder.substr(0, i));
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return IsFolder(folder);
}
