// Input: the first two bytes give the cursor index (little-endian), the
// rest is the text around an editor cursor. Both header scanners run over
// it from that index without crashing or hanging; what they find are
// words of letters, digits and "_", a Pascal class an identifier, and for
// C++ a method only together with its class.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "views/ContextBar.h"

namespace {

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "context_bar_scanner_fuzz: %s\n", why.c_str());
    __builtin_trap();
}

bool IsWord(const std::string& S) {
    for (unsigned char c : S)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

void Check(const char* Which, const mirvane::contextbar::THeaderNames& Names) {
    for (const std::string* n : {&Names.ClassName, &Names.MethodName})
        if (!IsWord(*n)) Fail(std::string(Which) + ": a name that is no word");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 2) return 0;
    const int cursor = static_cast<int>(Data[0] | (Data[1] << 8)) - 100;
    const std::string_view text(reinterpret_cast<const char*>(Data + 2), Size - 2);
    const auto pascal = mirvane::contextbar::ScanPascalHeader(text, cursor);
    Check("Pascal", pascal);
    if (!pascal.ClassName.empty() && pascal.ClassName[0] >= '0' && pascal.ClassName[0] <= '9')
        Fail("Pascal: a class name that is no identifier");
    if (!pascal.MethodName.empty() && pascal.ClassName.empty()) Fail("Pascal: a method without its class");
    const auto cpp = mirvane::contextbar::ScanCppHeader(text, cursor);
    Check("C++", cpp);
    if (cpp.ClassName.empty() != cpp.MethodName.empty()) Fail("C++: a class without its method or the reverse");
    if (text.empty() && (!pascal.ClassName.empty() || !cpp.ClassName.empty())) Fail("names from no text");
    return 0;
}
