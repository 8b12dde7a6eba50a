// qvengine: runs a game from its data folder, in a window or headless.
// Options choose the folders, the back-buffer size, a frame limit, frame capture
// and scripted input; an engine command may follow them. "--help" prints the
// usage; anything else gets the usage text and exit code 2.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "Foundation/ConsoleBase.h"
#include "Platforms/Host/HostSystem.h"
#include "Shell/iPhone_GameAppDelegate.h"
#include "Shell/iPhone_Shell.h"

static const char kUsage[] =
    "usage: qvengine [--help] [--quiet] [--data DIR] [--user DIR] [--headless] [--gles1] [--frames N]\n"
    "                [--capture DIR] [--input FILE] [--size WxH] [--orientation N] [--audio-out FILE] [COMMAND]\n"
    "  --help         print this text and exit\n"
    "  --quiet        leave the informative console levels 1 and 2 out of standard error\n"
    "  --data DIR     the game's resource folder (its game data in DIR/Pack)\n"
    "  --user DIR     the user folder (default: $XDG_DATA_HOME/qvengine/<game>)\n"
    "  --headless     draw off-screen, without a window\n"
    "  --gles1        draw with OpenGL ES 1.1 (fixed function) instead of ES 2.0\n"
    "  --frames N     stop after N display refreshes\n"
    "  --capture DIR  write each presented frame to DIR as frameNNNNNN.png\n"
    "  --input FILE   feed scripted input events from FILE\n"
    "  --size WxH     the back-buffer size in pixels (default 1024x768)\n"
    "  --orientation N  the device orientation the host reports: 1 upright (default),\n"
    "                 2 upside down, 3 landscape left, 4 landscape right (turned a quarter)\n"
    "  --audio-out FILE  with --headless: write the mixed sound to FILE as 48 kHz mono WAV\n"
    "  COMMAND        an engine command, run at start-up in the engine's own loop:\n"
    "                 Run | LoadScript FILE | SetLanguageDatabase NAME\n";

static int Usage(const char* problem, const char* arg) {
    std::fprintf(stderr, "qvengine: %s%s%s\n%s", problem, arg ? " " : "", arg ? arg : "", kUsage);
    return 2;
}

static bool ParseInt(const char* text, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end || v < 1 || v > 1000000000) return false;
    out = int(v);
    return true;
}

static bool ParseSize(const char* text, int& w, int& h) {
    char extra = 0;
    return std::sscanf(text, "%dx%d%c", &w, &h, &extra) == 2 && w >= 1 && h >= 1 && w <= 16384 && h <= 16384;
}

// The engine changes the working directory to the game folder: keep given paths absolute.
static String Absolute(const char* path) {
    if (path[0] == '/') return path;
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) ? String(cwd) + "/" + path : String(path);
}

// The engine commands and how many arguments each takes.
static int CommandArguments(const char* word) {
    static const struct { const char* mName; int mArgs; } kCommands[] = {
        {"Run", 0}, {"LoadScript", 1}, {"SetLanguageDatabase", 1},
    };
    for (const auto& c : kCommands)
        if (!std::strcmp(word, c.mName)) return c.mArgs;
    return -1;
}

// The command and its arguments as one command line; quoted so blanks survive.
static bool ParseCommand(int argc, char** argv, int first, String& line) {
    const int args = CommandArguments(argv[first]);
    if (args < 0 || argc - first - 1 != args) return false;
    line = argv[first];
    for (int i = first + 1; i < argc; ++i) {
        if (!*argv[i] || std::strpbrk(argv[i], "\"'")) return false;
        line += String(" \"") + argv[i] + "\"";
    }
    return true;
}

// Makes the capture folder and proves a file can be written in it, so a bad
// folder fails before the game starts rather than once a frame.
static bool CaptureFolderWritable(const String& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir.c_str(), ec);
    std::string probe = std::string(dir.c_str()) + "/.qvengine-probe-XXXXXX";
    const int fd = mkstemp(probe.data());
    if (fd < 0) return false;
    const bool ok = write(fd, "x", 1) == 1;
    close(fd);
    unlink(probe.c_str());
    return ok;
}

int main(int argc, char** argv) {
    HostOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* opt = argv[i];
        if (opt[0] != '-') {
            if (!ParseCommand(argc, argv, i, options.mCommandLine)) return Usage("bad command", opt);
            break;
        }
        if (!std::strcmp(opt, "--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!std::strcmp(opt, "--quiet")) {
            ConsoleBase::SetQuietEcho(true);
            continue;
        }
        if (!std::strcmp(opt, "--headless")) {
            options.mDisplay.mbHeadless = true;
            continue;
        }
        if (!std::strcmp(opt, "--gles1")) {
            options.mDisplay.mbRefuseOpenGL2 = true;
            continue;
        }
        const bool takesValue = !std::strcmp(opt, "--data") || !std::strcmp(opt, "--user") ||
                                !std::strcmp(opt, "--frames") || !std::strcmp(opt, "--capture") ||
                                !std::strcmp(opt, "--input") || !std::strcmp(opt, "--size") ||
                                !std::strcmp(opt, "--orientation") || !std::strcmp(opt, "--audio-out");
        if (!takesValue) return Usage("unknown option", opt);
        if (i + 1 >= argc || !*argv[i + 1]) return Usage("missing value for", opt);
        const char* value = argv[++i];
        if (!std::strcmp(opt, "--data")) {
            // A named game folder is that game: never the working folder's instead.
            struct stat st;
            if (stat(value, &st) != 0 || !S_ISDIR(st.st_mode)) return Usage("no such game folder:", value);
            HostSystem::SetResourceFolder(Absolute(value));
        } else if (!std::strcmp(opt, "--user")) HostSystem::SetUserFolder(Absolute(value));
        else if (!std::strcmp(opt, "--capture")) options.mDisplay.mCaptureDir = Absolute(value);
        else if (!std::strcmp(opt, "--input")) options.mInputFile = Absolute(value);
        else if (!std::strcmp(opt, "--audio-out")) options.mAudioOut = Absolute(value);
        else if (!std::strcmp(opt, "--frames") && !ParseInt(value, options.mFrames))
            return Usage("bad frame count", value);
        else if (!std::strcmp(opt, "--size") && !ParseSize(value, options.mDisplay.mWidth, options.mDisplay.mHeight))
            return Usage("bad size", value);
        else if (!std::strcmp(opt, "--orientation")) {
            int orientation = 0;
            if (!ParseInt(value, orientation) || orientation > 4) return Usage("bad orientation", value);
            IPhone_SetHostDeviceOrientation(orientation);
        }
    }
    if (!options.mDisplay.mCaptureDir.empty() && !CaptureFolderWritable(options.mDisplay.mCaptureDir))
        return Usage("cannot write capture folder:", options.mDisplay.mCaptureDir.c_str());
    return iPhone_GameAppDelegate::UIApplicationMain(options);
}
