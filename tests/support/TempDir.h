// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>

namespace mirvane::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return FPath; }
    std::string str() const { return FPath.string(); }
    // Path of a file below the folder.
    std::string file(const std::string& name) const { return (FPath / name).string(); }
    // Writes bytes to a file below the folder and answers its path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path FPath;
};

// Reads a whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// A fixture file's path below tests/fixtures.
std::string FixturePath(const std::string& name);

}  // namespace mirvane::test
