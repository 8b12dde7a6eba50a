// How the user's preference file is stored: written beside itself and moved
// over the old one in one step (a kill during the write leaves the previous
// file whole), and an unreadable file kept aside instead of overwritten.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "TestFiles.h"
#include "EngineFixture.h"
#include "Containers/MetaInitialize.h"
#include "FileSystem/FileiPhone.h"
#include "Game/GameEngine.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"

namespace fs = std::filesystem;

namespace {

// The set in a preference file read straight from disk; null when it does not read.
// Only in a child: types described here would be described again by the engine.
std::unique_ptr<PropertySet> ReadProp(const fs::path& path) {
    Meta::Initialize();
    FileiPhone::UseForMetaStreams();
    auto set = std::make_unique<PropertySet>();
    MetaStream in;
    if (!in.Open(path.string(), MetaStream::eMetaStream_Read)) return nullptr;
    const bool ok = PerformMetaSerialize(&in, set.get());
    return in.Close() && ok ? std::move(set) : nullptr;
}

// Runs one launch of the engine in a child process (types are described once
// per process) and returns its wait status. The child's console, echoed to
// standard error, goes to `console` when given.
template <class F>
int Launch(F&& run, const fs::path& console = {}) {
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!console.empty()) {
            const int fd = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 2);
            close(fd);
        }
        run();
        if (GameEngine::IsStarted()) GameEngine_Stop();
        fflush(nullptr);   // the child's failures, before _exit drops them
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// The main heap is a shared mapping of one file: children forked after it came up
// share it, and one killed inside a write leaves it torn for the next. CTest runs
// every test in a fresh process, where it is not up yet.
bool MainHeapIsUp() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/qvheap-") != std::string::npos) return true;
    return false;
}

::testing::AssertionResult Clean(int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the launch ended with " << (WIFEXITED(status) ? "exit code " : "signal ")
                                         << (WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
}

// The "Demo Score" of a preference file (-1 when absent, -2 when it does not read).
int StoredScore(const fs::path& file) {
    int fds[2];
    if (pipe(fds) != 0) return -3;
    Launch([&] {
        auto set = ReadProp(file);
        int score = set ? -1 : -2;
        if (set) set->GetKeyValue(Symbol("Demo Score"), score, PropertySet::eSearchLocal);
        (void)!write(fds[1], &score, sizeof score);
    });
    close(fds[1]);
    int score = -3;
    (void)!read(fds[0], &score, sizeof score);
    close(fds[0]);
    return score;
}

void SaveScore(int score) {
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    GameEngine::GetPreferences()->SetKeyValue(Symbol("Demo Score"), score);
}

int sHoldPipe = -1;

// Tells the parent that a write to the preference file began, then waits to be killed.
void HoldPreferenceWrite(FileiPhone& file) {
    if (file.GetFilename().find("prefs.prop") == std::string::npos) return;
    const char ready = 1;
    (void)!write(sHoldPipe, &ready, 1);
    for (;;) pause();
}

}  // namespace

// The engine is killed with SIGKILL while it writes its preferences (held inside
// the write by the test hook): the next start finds the previous ones intact.
TEST(PreferencesStorage, AKillDuringTheWriteLeavesThePreviousPreferencesIntact) {
    if (MainHeapIsUp()) GTEST_SKIP() << "the main heap is up in this process: run the test alone (as CTest does)";
    EngineFixture f("prefs-kill");
    const fs::path file = f.mUser / "prefs.prop";
    ASSERT_TRUE(Clean(Launch([] { SaveScore(42); })));
    ASSERT_EQ(StoredScore(file), 42);
    const std::string before = ReadTestFile(file);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        sHoldPipe = fds[1];
        SaveScore(43);
        FileiPhone::smpWriteHook = HoldPreferenceWrite;
        GameEngine::SavePrefs(true);
        _exit(3);   // not reached: the hook holds the write
    }
    close(fds[1]);
    char ready = 0;
    const bool held = read(fds[0], &ready, 1) == 1;
    close(fds[0]);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(held) << "the save never wrote the preference file";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    EXPECT_EQ(ReadTestFile(file), before);
    const fs::path console = f.mRoot / "console.txt";
    const int status2 = Launch([] {
        ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
        int score = 0;
        EXPECT_TRUE(GameEngine::GetPreferences()->GetKeyValue(Symbol("Demo Score"), score, PropertySet::eSearchParents));
        EXPECT_EQ(score, 42);
    }, console);
    EXPECT_TRUE(Clean(status2));
    EXPECT_EQ(ReadTestFile(console).find("Unable to read"), std::string::npos) << ReadTestFile(console);
    // The next save replaces the file whole, with the access it had.
    EXPECT_EQ(StoredScore(file), 42);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A preference file that does not read is kept beside the new one under another
// name, with a message; the game starts on fresh preferences.
TEST(PreferencesStorage, AnUnreadableFileIsKeptAsideAndNewPreferencesAreMade) {
    if (MainHeapIsUp()) GTEST_SKIP() << "the main heap is up in this process: run the test alone (as CTest does)";
    EngineFixture f("prefs-unreadable");
    const fs::path file = f.mUser / "prefs.prop";
    ASSERT_TRUE(Clean(Launch([] { SaveScore(42); })));
    const std::string good = ReadTestFile(file);
    const struct { const char* what; std::string bytes; } cases[] = {
        {"empty", ""},
        {"not a meta stream", "junk bytes, no header"},
        {"cut in half", good.substr(0, good.size() / 2)},
    };
    int kept = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(file, std::ios::binary) << c.bytes;
        const std::string aside = kept == 0 ? "prefs.prop.unreadable" : "prefs.prop.unreadable." + std::to_string(kept + 1);
        const std::string expected = "GameEngine::CreatePreferences: Unable to read \"" + file.string() + "\"; kept it as \"" +
                                     (f.mUser / aside).string() + "\" and made new preferences";
        const fs::path console = f.mRoot / "console.txt";
        const int status = Launch([] {
            ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
            bool windowed = true;
            EXPECT_TRUE(GameEngine::GetPreferences()->GetKeyValue(Symbol("Windowed"), windowed, PropertySet::eSearchParents));
            EXPECT_FALSE(windowed);   // a first launch's preferences
            EXPECT_FALSE(GameEngine::GetPreferences()->ExistKey(Symbol("Demo Score"), true));
        }, console);
        EXPECT_TRUE(Clean(status));
        EXPECT_NE(ReadTestFile(console).find("[GameEngine] " + expected + "\n"), std::string::npos) << ReadTestFile(console);
        EXPECT_EQ(ReadTestFile(f.mUser / aside), c.bytes);
        EXPECT_EQ(StoredScore(file), -1);   // the new file reads, without the old score
        ++kept;
    }
}

namespace {

// A small tmpfs over the folder, in a mount namespace of this process and its
// children alone (it goes with them). False where mounting is not allowed.
bool MountSmallFileSystem(const fs::path& at) {
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", at.c_str(), "tmpfs", 0, "size=256k") == 0;
}

// Takes up every free byte of the folder's file system.
void FillFileSystem(const fs::path& filler) {
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    static const char block[4096] = {};
    while (write(fd, block, sizeof block) > 0) {}
    while (write(fd, block, 1) > 0) {}
    close(fd);
}

}  // namespace

// Preferences saved on a full disk (a full tmpfs where this process may mount
// one, else a file-size limit that fails every write) keep the previous file,
// leave no temporary file behind, and the save answers false.
TEST(PreferencesStorage, AFullDiskLeavesThePreviousPreferencesIntact) {
    if (MainHeapIsUp()) GTEST_SKIP() << "the main heap is up in this process: run the test alone (as CTest does)";
    EngineFixture f("prefs-full");
    fs::create_directories(f.mUser);
    const bool mounted = MountSmallFileSystem(f.mUser);
    ASSERT_TRUE(Clean(Launch([] { SaveScore(42); })));
    const fs::path file = f.mUser / "prefs.prop";
    ASSERT_EQ(StoredScore(file), 42);
    const std::string before = ReadTestFile(file);
    if (mounted) FillFileSystem(f.mUser / "filler");

    const fs::path console = f.mRoot / "console.txt";
    EXPECT_TRUE(Clean(Launch([mounted] {
        SaveScore(43);
        if (!mounted) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1, 1};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        EXPECT_FALSE(GameEngine::SavePrefs(true));
        GameEngine_Stop();   // which saves once more
    }, console)));
    EXPECT_NE(ReadTestFile(console).find("was not written completely"), std::string::npos) << ReadTestFile(console);
    EXPECT_EQ(ReadTestFile(file), before);
    EXPECT_FALSE(fs::exists(f.mUser / "prefs.prop.tmp"));
    fs::remove(f.mUser / "filler");
    EXPECT_EQ(StoredScore(file), 42);
}
