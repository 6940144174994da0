// Input: a language byte (even: C++, odd: Pascal), then lines: the class
// name, the member name, the wanted parameter list ("-" for none) and the
// text. Every question must end, and a found line or position must be the
// start of a line of the text.
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/model/MethodDescription.h"
#include "core/source/CodeFinder.h"

namespace {
[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "code_finder_fuzz: %s\n", why.c_str());
    __builtin_trap();
}

std::string TakeLine(std::string& Rest) {
    const size_t end = Rest.find('\n');
    std::string line = Rest.substr(0, end);
    Rest = end == std::string::npos ? std::string() : Rest.substr(end + 1);
    return line;
}

void CheckPosition(const std::string& Text, int32_t Position) {
    if (Position == -1) return;
    if (Position < 0 || static_cast<size_t>(Position) > Text.size()) Fail("a position outside the text");
    if (Position > 0 && Text[Position - 1] != '\n' && Text[Position - 1] != '\r')
        Fail("a position that starts no line");
}

void CheckLine(int32_t Line, int32_t Position) {
    if ((Line == -1) != (Position == -1)) Fail("a line without a position, or the reverse");
    if (Line != -1 && Line < 1) Fail("a line before the first");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool pascal = data[0] & 1;
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string className = TakeLine(rest);
    const std::string memberName = TakeLine(rest);
    const std::string params = TakeLine(rest);
    const std::string text = rest;

    if (pascal) {
        TPascalCodeFinder f;
        f.SetText(text.c_str(), static_cast<int32_t>(text.size()));
        const int32_t p1 = f.FindMethodImplementationPosition(className, memberName);
        CheckPosition(text, p1);
        CheckLine(f.FindMethodImplementationLine(className, memberName), p1);
        const int32_t p2 = f.FindRoutineImplementationPosition(memberName);
        CheckPosition(text, p2);
        CheckLine(f.FindRoutineImplementationLine(memberName), p2);
        CheckPosition(text, f.FindGlobalInsertPosition(true));
        CheckPosition(text, f.FindGlobalInsertPosition(false));
        return 0;
    }
    TParameterList wanted(1);
    if (params != "-") wanted.ParseText(params);
    const TParameterList* w = params == "-" ? nullptr : &wanted;
    TCppCodeFinder f;
    f.SetText(text.c_str(), static_cast<int32_t>(text.size()));
    const int32_t p1 = f.FindMethodImplementationPosition(className, memberName, w);
    CheckPosition(text, p1);
    CheckLine(f.FindMethodImplementationLine(className, memberName, w), p1);
    const int32_t p2 = f.FindFunctionImplementationPosition(memberName, w);
    CheckPosition(text, p2);
    CheckLine(f.FindFunctionImplementationLine(memberName, w), p2);
    return 0;
}
