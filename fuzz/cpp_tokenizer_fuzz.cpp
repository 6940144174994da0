// Tokenizes any bytes (NULs and bytes above 127 included) and checks the
// token list, the offset lookup, the token texts and the cursor's lines.
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/source/CPPTokenizer.h"
#include "fuzz/TokenInvariants.h"

namespace {
[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "cpp_tokenizer_fuzz: %s\n", why.c_str());
    __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // keeps a NUL behind
    TCPPTokenizer t;
    t.SetText(text.c_str(), static_cast<int32_t>(size));

    if (std::string why = mirvane::check::TokenListFault(t); !why.empty()) Fail(why);

    // The texts tile the text up to its first NUL, and every offset maps to
    // the token that holds it.
    std::string joined;
    for (int32_t i = 0; i <= t.LastIndex(); ++i) joined += t.TokenText(i);
    const int32_t end = t.TokenStart(t.LastIndex());
    if (joined != text.substr(0, static_cast<size_t>(end))) Fail("token texts do not tile the text");
    for (int32_t p = -1; p <= end + 1; ++p) {
        const int32_t i = t.IndexOfPosition(p);
        if (p < 0 || p > end) {
            if (i != -1) Fail("offset outside the text maps to a token");
            continue;
        }
        if (i < 0 || t.TokenStart(i) > p || (i < t.LastIndex() && t.TokenStart(i + 1) <= p))
            Fail("offset " + std::to_string(p) + " maps to the wrong token");
    }

    if (std::string why = mirvane::check::CursorLineFault(t); !why.empty()) Fail(why);
    return 0;
}
