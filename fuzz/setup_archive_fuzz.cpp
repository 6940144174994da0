// Feeds arbitrary bytes to the setup archive reader as the wizard's copy
// step runs it (each failed entry skipped as Ignore does). A damaged or
// hostile archive may raise, never crash, hang, leak or write outside the
// target folder; a successful extraction leaves the stream exactly where
// the skip computation says the next entry starts.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "setup/filemake.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path root = fs::temp_directory_path() / ("mirvane-archive-fuzz-" + std::to_string(getpid()));
    static const fs::path target = root / "target";
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(target, ec);

    TStringStream archive(std::string(reinterpret_cast<const char*>(data), size));
    int32_t count = 0;
    try {
        count = ReadEntryCount(&archive);
    } catch (const ESetupArchiveError&) {
        return 0;
    }
    const std::string folder = target.string() + "/";
    for (int32_t i = 0; i < count && i < 256; ++i) {
        const int64_t start = archive.Position();
        int64_t next = 0;
        const bool skippable = NextEntryPosition(&archive, start, next);
        if (archive.Position() != start) std::abort();
        try {
            std::string name;
            PeekEntryName(&archive, name);
            if (archive.Position() != start) std::abort();
            ExtractEntry(folder, &archive);
            if (!skippable || archive.Position() != next) std::abort();
        } catch (const Exception&) {
            if (!skippable) break;
            archive.SetPosition(next);
        }
    }
    // Nothing may appear beside the target folder.
    for (const auto& entry : fs::directory_iterator(root, ec))
        if (entry.path() != target) std::abort();
    fs::remove_all(root, ec);
    return 0;
}
