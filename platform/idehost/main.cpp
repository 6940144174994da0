// idehost: the simulated IDE, driven by a command script (HostScript.h).
//
//     idehost [--ide-key KEY] [--root-dir DIR] [--no-experts] SCRIPT
//
// The registry is the one MIRVANE_REGISTRY_DIR names; the experts are the
// values of "<IDE key>\Experts" under HKEY_CURRENT_USER. Reports (experts
// skipped, raised exceptions) go to stderr.
#include <cstdio>
#include <string>

#include "idehost/HostScript.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: idehost [--ide-key KEY] [--root-dir DIR] [--no-experts] SCRIPT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    mirvane::idehost::HostOptions options;
    options.EchoMessages = true;
    std::string script;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--ide-key" && i + 1 < argc) options.IdeKey = argv[++i];
        else if (a == "--root-dir" && i + 1 < argc) options.RootDir = argv[++i];
        else if (a == "--no-experts") options.LoadExperts = false;
        else if (!a.empty() && a[0] != '-' && script.empty()) script = a;
        else return Usage();
    }
    if (script.empty()) return Usage();
    return mirvane::idehost::RunScriptFile(script, options);
}
