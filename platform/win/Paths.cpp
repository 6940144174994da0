#include "win/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace mirvane {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string WithoutTrailingSlashes(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

}  // namespace

std::string DataFolder() {
    // The XDG rules ignore a relative XDG_DATA_HOME.
    std::string xdg = Env("XDG_DATA_HOME");
    if (!xdg.empty() && xdg[0] == '/') return WithoutTrailingSlashes(xdg) + "/mirvane";
    return WithoutTrailingSlashes(HomeFolder()) + "/.local/share/mirvane";
}

std::string DriveRoot() {
    std::string root = Env("MIRVANE_DRIVE_ROOT");
    if (!root.empty()) return WithoutTrailingSlashes(root);
    return DataFolder() + "/drives";
}

bool HasDriveLetter(const std::string& path) {
    if (path.size() < 2 || path[1] != ':') return false;
    char c = path[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string NativePath(const std::string& path) {
    if (!HasDriveLetter(path)) {
        std::string out(path);
        for (char& c : out)
            if (c == '\\') c = '/';
        return out;
    }
    // Resolve the parts below the drive lexically: ".." at the drive's top
    // stays there, as on Windows.
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&] {
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else {
            parts.push_back(part);
        }
        part.clear();
    };
    for (size_t i = 2; i < path.size(); ++i) {
        char c = path[i];
        if (c == '\\' || c == '/') flush();
        else part += c;
    }
    flush();
    char drive = path[0];
    if (drive >= 'A' && drive <= 'Z') drive = static_cast<char>(drive - 'A' + 'a');
    std::string out = DriveRoot() + "/" + drive;
    for (const std::string& p : parts) out += "/" + p;
    // A folder named with its separator keeps it.
    char last = path.back();
    if (!parts.empty() && (last == '\\' || last == '/')) out += '/';
    return out;
}

std::string DrivePath(const std::string& path) {
    std::string root = DriveRoot();
    if (root.empty() || path.size() < root.size() + 2 || path.compare(0, root.size(), root) != 0 ||
        path[root.size()] != '/')
        return path;
    char drive = path[root.size() + 1];
    size_t rest = root.size() + 2;
    if (drive < 'a' || drive > 'z' || (rest < path.size() && path[rest] != '/')) return path;
    std::string out = {static_cast<char>(drive - 'a' + 'A'), ':', '\\'};
    size_t i = rest;
    while (i < path.size() && path[i] == '/') ++i;
    for (; i < path.size(); ++i) {
        // Doubled separators stand for one.
        if (path[i] == '/' && out.back() == '\\') continue;
        out += path[i] == '/' ? '\\' : path[i];
    }
    return out;
}

}  // namespace mirvane
