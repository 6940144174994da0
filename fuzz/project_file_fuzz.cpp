// Feeds arbitrary bytes to mvdump's project reader, as a project file and
// as a project source. Reading never crashes, hangs or leaks, and a text
// reads alike whichever of the three line ends it uses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/mvdump/ProjectFile.h"

namespace {

std::string WithLineEnds(const std::string& text, const char* eol) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += eol;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string source = mvdump::ProjectSourceName(text, "P.bpr");
    const std::vector<std::string> path = mvdump::ProjectIncludePath(text);
    const std::vector<std::string> units = mvdump::ProjectUnits(text);
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        const std::string other = WithLineEnds(text, eol);
        if (mvdump::ProjectSourceName(other, "P.bpr") != source) std::abort();
        if (mvdump::ProjectIncludePath(other) != path) std::abort();
        if (mvdump::ProjectUnits(other) != units) std::abort();
    }
    return 0;
}
