// Runs a program with its standard output and error into a log file, for the
// tests that drive whole programs of the build.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// Runs the program at `path`; gives its exit code (128 + signal if killed).
// Standard error goes to `errLog` when one is given, else with the output.
inline int RunProgramAt(const std::string& path, const std::vector<std::string>& args,
                        const std::filesystem::path& log, const std::filesystem::path& errLog = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        FILE* out = std::fopen(log.c_str(), "w");
        FILE* err = errLog.empty() ? out : std::fopen(errLog.c_str(), "w");
        if (!out || !err) _exit(127);
        dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

#ifdef QV_BINARY_DIR
// Runs a program of the build by name.
inline int RunProgram(const char* program, const std::vector<std::string>& args, const std::filesystem::path& log,
                      const std::filesystem::path& errLog = {}) {
    std::string path = QV_BINARY_DIR "/";
    path += program;
    return RunProgramAt(path, args, log, errLog);
}
#endif
