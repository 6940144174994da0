// argdump [ARG...]
// Writes, to the file named by MIRVANE_ARGDUMP_OUT (through a temporary
// file and a rename, so a reader never sees half of it):
//   cwd <current folder>
//   argc <n>
//   arg <length> <bytes>      one line per argv entry, argv[0] first
//   fd <number>               one line per open descriptor
// Exits with 2 when the variable is unset or the file cannot be written.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const char* out = std::getenv("MIRVANE_ARGDUMP_OUT");
    if (!out || !*out) return 2;
    std::string text;
    std::vector<char> cwd(4096);
    text += "cwd ";
    text += getcwd(cwd.data(), cwd.size()) ? cwd.data() : "?";
    text += "\n";
    text += "argc " + std::to_string(argc) + "\n";
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        text += "arg " + std::to_string(a.size()) + " " + a + "\n";
    }
    if (DIR* d = opendir("/proc/self/fd")) {
        int own = dirfd(d);
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            int fd = std::atoi(e->d_name);
            if (fd != own) text += "fd " + std::to_string(fd) + "\n";
        }
        closedir(d);
    }
    std::string temp = std::string(out) + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return 2;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), out) != 0) return 2;
    return 0;
}
