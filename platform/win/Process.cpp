#include "win/Process.h"

#include <cerrno>
#include <csignal>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "base/SysBase.h"
#include "win/Paths.h"
#include "win/Kernel.h"

extern char** environ;

namespace mirvane {

namespace {

std::mutex gHookMutex;
ProcessHook gHook;

DWORD ErrorOf(int err) {
    switch (err) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOEXEC:
        return ERROR_BAD_PATHNAME;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

// Owns the spawn structures for one start.
struct SpawnSetup {
    posix_spawn_file_actions_t Actions;
    posix_spawnattr_t Attributes;
    bool HasActions = false;
    bool HasAttributes = false;
    ~SpawnSetup() {
        if (HasActions) posix_spawn_file_actions_destroy(&Actions);
        if (HasAttributes) posix_spawnattr_destroy(&Attributes);
    }
};

// Reaps the child when it ends, so the caller never waits and no zombie is
// left; only this one child is waited for.
void Reap(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

ProcessHook SetProcessHook(ProcessHook Hook) {
    std::lock_guard<std::mutex> guard(gHookMutex);
    ProcessHook previous = std::move(gHook);
    gHook = std::move(Hook);
    return previous;
}

std::vector<std::string> SplitCommandLine(const std::string& Parameters) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;  // an argument has begun (it may be empty: "")
    bool quoted = false;
    const size_t n = Parameters.size();
    size_t i = 0;
    while (i < n) {
        char c = Parameters[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument) {
                args.push_back(current);
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        inArgument = true;
        if (c == '\\') {
            size_t slashes = 0;
            while (i < n && Parameters[i] == '\\') {
                ++slashes;
                ++i;
            }
            if (i < n && Parameters[i] == '"') {
                current.append(slashes / 2, '\\');
                if (slashes % 2 == 1) {
                    current += '"';
                    ++i;
                }
                // An even count leaves the quote to group, below.
            } else {
                current.append(slashes, '\\');
            }
            continue;
        }
        if (c == '"') {
            ++i;
            if (!quoted) {
                quoted = true;
            } else {
                quoted = false;
                if (i < n && Parameters[i] == '"') {
                    current += '"';
                    ++i;
                }
            }
            continue;
        }
        current += c;
        ++i;
    }
    if (inArgument) args.push_back(current);
    return args;
}

bool StartProcess(const ProcessStartInfo& Info, DWORD* ProcessId) {
    if (ProcessId) *ProcessId = 0;
    {
        std::unique_lock<std::mutex> guard(gHookMutex);
        if (gHook) {
            ProcessHook hook = gHook;
            guard.unlock();
            return hook(Info);
        }
    }
    if (Info.Program.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }

    // Absolute before the child changes folder, or a relative name would be
    // looked up in the working folder.
    std::string program = HostPath(Info.Program);
    if (program.empty() || program[0] != '/') {
        std::string cwd = GetCurrentDir();
        program = (cwd.empty() || cwd.back() == '/' ? cwd : cwd + "/") + program;
    }
    struct stat st;
    if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::string folder;
    if (!Info.WorkingFolder.empty()) {
        folder = HostPath(Info.WorkingFolder);
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return false;
        }
    }

    std::vector<std::string> args = SplitCommandLine(Info.Parameters);
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(program.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    int err = posix_spawn_file_actions_init(&setup.Actions);
    if (err == 0) {
        setup.HasActions = true;
        if (!folder.empty()) err = posix_spawn_file_actions_addchdir_np(&setup.Actions, folder.c_str());
    }
    // Nothing of this process is handed down but the standard streams.
    if (err == 0) err = posix_spawn_file_actions_addclosefrom_np(&setup.Actions, 3);
    if (err == 0) {
        err = posix_spawnattr_init(&setup.Attributes);
        if (err == 0) setup.HasAttributes = true;
    }
    // The child starts with no signal blocked and every handler at its
    // default, whatever this thread had.
    if (err == 0) {
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        err = posix_spawnattr_setsigmask(&setup.Attributes, &none);
        if (err == 0) err = posix_spawnattr_setsigdefault(&setup.Attributes, &all);
        if (err == 0)
            err = posix_spawnattr_setflags(&setup.Attributes,
                                           static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    }
    pid_t pid = 0;
    if (err == 0) err = posix_spawn(&pid, program.c_str(), &setup.Actions, &setup.Attributes, argv.data(), environ);
    if (err != 0) {
        SetLastError(ErrorOf(err));
        return false;
    }
    Reap(pid);
    if (ProcessId) *ProcessId = static_cast<DWORD>(pid);
    return true;
}

}  // namespace mirvane
