// Feeds arbitrary bytes to the help compiler stand-in's readers of help
// projects and contents files. They never crash or hang; no line they
// return holds a line break; a project reads the same whatever its line
// ends; contents levels stay 1..9.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "HelpProject.h"

namespace {

[[noreturn]] void Fail(const char* why) {
    std::fprintf(stderr, "hcrtf_project_fuzz: %s\n", why);
    __builtin_trap();
}

bool HasBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const std::string& line : hcrtf::TextLines(bytes))
        if (HasBreak(line)) Fail("a line holds a line break");

    const hcrtf::THelpProject p = hcrtf::ParseHelpProject(bytes);
    for (const std::string& f : p.Files)
        if (f.empty() || HasBreak(f) || f != hcrtf::Trimmed(f)) Fail("a [FILES] entry is blank, untrimmed or broken");
    for (const auto& [k, v] : p.Windows)
        if (HasBreak(k) || HasBreak(v)) Fail("a window line is broken");
    // Every line break as CR LF: the same project.
    std::string crlf;
    for (const char c : bytes) crlf += (c == '\n' || c == '\r') ? std::string("\r\n") : std::string(1, c);
    const hcrtf::THelpProject q = hcrtf::ParseHelpProject(crlf);
    if (q.Files != p.Files || q.Options != p.Options || q.Windows != p.Windows) Fail("line ends change the project");

    const hcrtf::TContentsFile c = hcrtf::ParseContentsFile(bytes);
    for (const hcrtf::TContentsEntry& e : c.Entries) {
        if (e.Level < 1 || e.Level > 9) Fail("a contents level outside 1..9");
        if (HasBreak(e.Title) || HasBreak(e.Topic) || HasBreak(e.Window) || HasBreak(e.File))
            Fail("a contents entry is broken");
        if (e.Line < 1) Fail("a contents entry without its line");
    }
    return 0;
}
