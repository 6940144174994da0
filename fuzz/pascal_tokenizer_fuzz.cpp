// Tokenizes any bytes (NULs and bytes above 127 included) as Pascal and
// checks the token list, the kinds, the offset lookup, the token texts and
// the cursor's lines; read on demand, stretch by stretch, the tokens must be
// those of the whole text read at once.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/source/PascalTokenizer.h"
#include "fuzz/TokenInvariants.h"

namespace {
[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "pascal_tokenizer_fuzz: %s\n", why.c_str());
    __builtin_trap();
}

bool Produced(int32_t kind) {
    if (kind <= 2) return true;
    if (kind < 10 || kind > 150) return false;
    return kind != 115 && kind != 117 && kind != 124 && kind != 132;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool SameFolded(const std::string& token, std::string_view word) {
    if (token.size() != word.size()) return false;
    for (size_t i = 0; i < token.size(); ++i)
        if ((static_cast<unsigned char>(token[i]) | 0x20u) != static_cast<unsigned char>(word[i])) return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the text and its NUL on the heap: a read behind it is caught.
    std::unique_ptr<char[]> bytes(new char[size + 1]);
    if (size) std::memcpy(bytes.get(), data, size);
    bytes[size] = 0;
    const std::string text(bytes.get(), size);

    TPascalTokenizer t;
    t.SetText(bytes.get(), static_cast<int32_t>(size));
    if (std::string why = mirvane::check::TokenListFault(t); !why.empty()) Fail(why);

    std::string joined;
    for (int32_t i = 0; i <= t.LastIndex(); ++i) {
        const int32_t kind = t.TokenKind(i);
        const std::string s = t.TokenText(i);
        if (!Produced(kind)) Fail("kind " + std::to_string(kind) + " is never produced");
        if (kind >= 10 && kind <= 112) {
            const TPascalWord& w = kind <= 73 ? PascalReservedWords[static_cast<size_t>(kind - 10)]
                                              : PascalDirectiveWords[static_cast<size_t>(kind - 74)];
            if (w.Kind != kind || !SameFolded(s, w.Text)) Fail("word kind " + std::to_string(kind) + " for '" + s + "'");
        }
        if (kind == pasIdentifier && !IsLetter(s[0])) Fail("identifier not starting with a letter");
        joined += s;
    }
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

    TPascalTokenizer lazy;
    lazy.Lazy = true;
    lazy.SetText(bytes.get(), static_cast<int32_t>(size));
    lazy.Finish();
    if (lazy.LastIndex() != t.LastIndex()) Fail("read on demand, the token count differs");
    for (int32_t i = 0; i <= t.LastIndex(); ++i)
        if (lazy.TokenStart(i) != t.TokenStart(i) || lazy.TokenKind(i) != t.TokenKind(i))
            Fail("read on demand, token " + std::to_string(i) + " differs");
    return 0;
}
