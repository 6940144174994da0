#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace mirvane::test {

TempDir::TempDir() {
    std::string base = std::filesystem::temp_directory_path() / "mirvane-test-XXXXXX";
    if (!::mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
    FPath = base;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path p = FPath / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Appended in steps: g++ 12 takes a literal of some lengths joined by "+"
// for an overflow (-Warray-bounds).
std::string FixturePath(const std::string& name) {
    std::string path = MIRVANE_FIXTURES;
    path.append("/").append(name);
    return path;
}

}  // namespace mirvane::test
