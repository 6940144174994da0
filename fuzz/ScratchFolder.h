// The folder a fuzz target writes its files in: a fresh one below the
// temporary folder the run is given (TMPDIR, else /tmp), made on first use
// and removed with everything in it when the process ends normally (the
// end of a timed run); a run that stops on a finding leaves it for a look.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

namespace mirvane::fuzz {

inline std::filesystem::path& ScratchPath() {
    // Never destroyed, so the exit handler below still finds it.
    static auto* path = new std::filesystem::path;
    return *path;
}

// Name: what the folder's name starts with ("settings-fuzz").
inline const std::filesystem::path& ScratchFolder(const std::string& Name) {
    std::filesystem::path& folder = ScratchPath();
    if (folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / ("mirvane-" + Name + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror(pattern.c_str());
            std::abort();
        }
        folder = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchPath(), ignored);
        });
    }
    return folder;
}

// Writes the bytes as the whole file; false when that fails.
inline bool WriteBytes(const std::string& Path, const void* Data, size_t Size) {
    FILE* f = std::fopen(Path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(Data, 1, Size, f) == Size;
    return std::fclose(f) == 0 && written;
}
inline bool WriteBytes(const std::string& Path, const std::string& Bytes) {
    return WriteBytes(Path, Bytes.data(), Bytes.size());
}

}  // namespace mirvane::fuzz
