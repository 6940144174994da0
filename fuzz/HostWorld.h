// One simulated IDE for a whole fuzz run (starting one per input would
// cost more than what is fuzzed): without experts, on a registry and a
// drive root in the run's scratch folder, so that nothing of the user's is
// read or written. It lives for the process.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ScratchFolder.h"
#include "idehost/IdeHost.h"

namespace mirvane::fuzz {

struct THostWorld {
    explicit THostWorld(const std::string& Name) : Folder(ScratchFolder(Name)) {
        std::filesystem::create_directories(Folder / "registry");
        std::filesystem::create_directories(Folder / "drives");
        ::setenv("MIRVANE_REGISTRY_DIR", (Folder / "registry").c_str(), 1);
        ::setenv("MIRVANE_DRIVE_ROOT", (Folder / "drives").c_str(), 1);
        mirvane::idehost::HostOptions options;
        options.LoadExperts = false;
        Ide = std::make_unique<mirvane::idehost::TIdeHost>(options);
        Ide->Start();
    }

    // Closes whatever the last input left open, unsaved edits discarded;
    // false when a file stays open. The message queue is left alone:
    // painting the edit windows nobody looks at would cost more than the
    // work fuzzed.
    bool CloseAll() {
        for (const std::string& name : Ide->OpenFiles())
            if (Ide->IsFileOpen(name)) Ide->CloseFile(name, false);
        return Ide->OpenFiles().empty();
    }

    std::filesystem::path Folder;
    std::unique_ptr<mirvane::idehost::TIdeHost> Ide;
};

}  // namespace mirvane::fuzz
