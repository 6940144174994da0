// Runs a built tool of the project without a shell, its output into files.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

namespace mirvane::test {

struct ToolRun {
    int Exit = -1;
    std::string Out, Err;
};

// A program (a path) with the arguments, started in Folder; standard output
// goes into OutPath when given (and is not read back).
inline ToolRun RunProgram(const std::string& program, std::vector<std::string> args, const std::string& folder,
                          const std::string& outPath = "") {
    TempDir tmp;
    const std::string out = outPath.empty() ? tmp.file("out") : outPath, err = tmp.file("err");
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    ToolRun r;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        r.Err = "cannot start " + program;
        return r;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (outPath.empty()) r.Out = ReadFileBytes(out);
    r.Err = ReadFileBytes(err);
    return r;
}

// The tool of the build's bin folder, as RunProgram.
inline ToolRun RunTool(const std::string& tool, std::vector<std::string> args, const std::string& folder,
                       const std::string& outPath = "") {
    return RunProgram(std::string(MIRVANE_TEST_BIN) + "/" + tool, std::move(args), folder, outPath);
}

}  // namespace mirvane::test
