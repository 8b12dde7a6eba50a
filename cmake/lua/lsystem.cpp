// os.execute's command runner. The C library's system() ignores SIGINT in the
// caller while the command runs, so the engine's own handling of SIGINT (stop
// the game, or end it after a few seconds) would never see one; this runs
// "/bin/sh -c command" with the caller's handlers left in place.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

extern char** environ;

int luaqv_system(const char* command) {
    if (!command) return access("/bin/sh", X_OK) == 0;
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The command starts with no signal blocked and the usual dispositions.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char sh[] = "sh", dashC[] = "-c";
    char* argv[] = {sh, dashC, const_cast<char*>(command), nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, "/bin/sh", nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (failed) return -1;
    // A signal handled meanwhile (the engine's quit) interrupts the wait: wait on.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return status;
}
