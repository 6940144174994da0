// Runs a program as a whole process and waits for it: the benchmarks time
// the programs a user runs, not the functions inside them.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace mirvane::bench {

// The program Name in this program's folder, where the build puts the
// tools beside the benchmarks; Name alone when that folder is unknown.
inline std::string Beside(const char* Name) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(Name) : (self.parent_path() / Name).string();
}

// The numbers among the arguments, in order. Options meant for the Google
// Benchmark programs (run-benchmarks.sh hands its arguments to every
// program) are not ours.
inline std::vector<int> NumberArguments(int argc, char** argv) {
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-') numbers.push_back(std::atoi(argv[i]));
    return numbers;
}

struct TProcessRun {
    double Wall = -1;  // seconds; -1 when it failed to start or crashed
    double Cpu = 0;    // user and system seconds of the process
    int Exit = -1;
    long PeakKB = 0;  // largest resident set
    bool Succeeded() const { return Wall >= 0 && Exit == 0; }
};

struct TSpawnOptions {
    std::string Output = "/dev/null";  // standard output, truncated
    std::string Errors;                // standard error, appended; empty: into Output
    bool ErrorsHere = false;           // standard error stays this process's
    std::string Folder;                // where it runs; empty: here
    const std::vector<std::string>* Environment = nullptr;  // nil: this process's
};

inline double MonotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Args[0] is looked up on PATH when it names no folder. Standard input is
// /dev/null.
inline TProcessRun Spawn(const std::vector<std::string>& Args, const TSpawnOptions& Options = {}) {
    std::vector<char*> argv, envp;
    for (const std::string& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (Options.Environment != nullptr) {
        for (const std::string& e : *Options.Environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, Options.Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!Options.Errors.empty())
        posix_spawn_file_actions_addopen(&actions, 2, Options.Errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    else if (!Options.ErrorsHere)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!Options.Folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, Options.Folder.c_str());
    TProcessRun r;
    pid_t pid = 0;
    const double start = MonotonicSeconds();
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(),
                     Options.Environment != nullptr ? envp.data() : environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            r.Wall = MonotonicSeconds() - start;
            r.Cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            r.PeakKB = usage.ru_maxrss;
            if (WIFEXITED(status))
                r.Exit = WEXITSTATUS(status);
            else
                r.Wall = -1;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return r;
}

}  // namespace mirvane::bench
