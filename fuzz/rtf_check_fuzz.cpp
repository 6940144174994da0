// Feeds arbitrary bytes to rtfcheck's reader of help source RTF. It never
// crashes or hangs; a file it accepts has its braces balanced outside
// escapes, and a second check gives the same answer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "RTFCheck.h"

namespace {

[[noreturn]] void Fail(const char* why) {
    std::fprintf(stderr, "rtf_check_fuzz: %s\n", why);
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> windows{"main", "member"};
    const rtfcheck::TCheckResult r = rtfcheck::CheckHelpRTF(bytes, &windows);
    if (r.ok()) {
        long depth = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\\') {
                ++i;
                continue;
            }
            if (bytes[i] == '{') ++depth;
            // Only line breaks may follow the document's closing brace.
            if (bytes[i] == '}' && --depth == 0 &&
                bytes.find_first_not_of("\r\n", i + 1) != std::string_view::npos)
                Fail("accepted a group closed early");
            if (depth < 0) Fail("accepted a brace below zero");
        }
        if (depth != 0) Fail("accepted an open group");
    }
    const rtfcheck::TCheckResult again = rtfcheck::CheckHelpRTF(bytes, &windows);
    if (again.Problems != r.Problems || again.TopicIds != r.TopicIds) Fail("a second check differs");
    return 0;
}
