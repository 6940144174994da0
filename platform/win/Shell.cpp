/*
 * Turns a document request into a call of the installed hook or, when that is empty, into a
 * started opener process. Hook and opener are process-wide and share one mutex, held only while
 * they are swapped or copied. ShellExecuteA then calls its copy of the hook with the mutex free,
 * so a hook may itself call SetShellHook or ShellExecuteA without deadlock.
 */
#include "win/Shell.h"

#include <mutex>
#include <sys/stat.h>

#include "base/SysBase.h"
#include "win/Paths.h"
#include "win/Process.h"

namespace {

std::mutex& Lock() {
    static std::mutex m;
    return m;
}
mirvane::ShellHook& Hook() {
    static mirvane::ShellHook hook;
    return hook;
}
std::string& Opener() {
    static std::string opener = "/usr/bin/xdg-open";
    return opener;
}

// One argument quoted by the Windows command-line rules, so the path comes
// out of SplitCommandLine exactly as it went in.
std::string Quote(const std::string& arg) {
    std::string out = "\"";
    size_t backslashes = 0;
    for (char ch : arg) {
        if (ch == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character decides their meaning: before a quote
        // they are doubled plus one to escape it, otherwise they stay as they are. One backslash
        // and a quote thus become three backslashes and a quote.
        if (ch == '"') out.append(backslashes * 2 + 1, '\\');
        else out.append(backslashes, '\\');
        backslashes = 0;
        out += ch;
    }
    // A trailing run is doubled because the closing quote follows; otherwise its last backslash
    // would escape that quote.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

int DefaultOpen(const mirvane::ShellRequest& request) {
    if (!request.Operation.empty() && CompareText(request.Operation, "open") != 0) return SE_ERR_NOASSOC;
    std::string file = request.File;
    // Directory applies only to a relative name; a drive letter or a leading slash of either kind
    // bypasses it.
    if (!request.Directory.empty() && !mirvane::HasDriveLetter(file) && !file.empty() && file[0] != '/' &&
        file[0] != '\\')
        file = IncludeTrailingBackslash(request.Directory) + file;
    std::string path = mirvane::HostPath(file);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return SE_ERR_FNF;
    std::string opener;
    {
        std::lock_guard<std::mutex> guard(Lock());
        opener = Opener();
    }
    mirvane::ProcessStartInfo info;
    info.Program = opener;
    // The document is one argument, never parsed by a shell.
    info.Parameters = Quote(path);
    info.ShowCommand = request.ShowCommand;
    return mirvane::StartProcess(info) ? 42 : SE_ERR_NOASSOC;
}

}  // namespace

mirvane::ShellHook mirvane::SetShellHook(ShellHook NewHook) {
    std::lock_guard<std::mutex> guard(Lock());
    ShellHook old = std::move(Hook());
    Hook() = std::move(NewHook);
    return old;
}

void mirvane::SetDocumentOpener(const std::string& Program) {
    std::lock_guard<std::mutex> guard(Lock());
    Opener() = Program;
}

HINSTANCE ShellExecuteA(HWND, LPCSTR Operation, LPCSTR File, LPCSTR Parameters, LPCSTR Directory, int ShowCommand) {
    mirvane::ShellRequest request;
    request.Operation = Operation != nullptr && *Operation != '\0' ? Operation : "open";
    request.File = File != nullptr ? File : "";
    request.Parameters = Parameters != nullptr ? Parameters : "";
    request.Directory = Directory != nullptr ? Directory : "";
    request.ShowCommand = ShowCommand;
    mirvane::ShellHook hook;
    {
        std::lock_guard<std::mutex> guard(Lock());
        hook = Hook();
    }
    int result = hook ? hook(request) : DefaultOpen(request);
    return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(result));
}
