// Input: one byte whose low bit picks the language (0 Pascal, 1 C++), then
// the source text, read as a file of a folder that holds a text file, a
// sub-folder and a named pipe for its includes. Reading never crashes,
// hangs or leaks; the caller's stream is left as it was; lines lie within
// the text; the directive walk gives back exactly the text it walked; a
// description's text holds no example marker any more; see-also items are
// trimmed and free of commas; and a second reading gives the same list.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "ScratchFolder.h"
#include "generate/help/HelpDescriptionParser.h"
#include "vcl/SysUtils.h"

namespace {

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "description_reader_fuzz: %s\n", why.c_str());
    __builtin_trap();
}

const std::string& Folder() {
    static const std::string folder = [] {
        const std::string f = mirvane::fuzz::ScratchFolder("description-fuzz").string();
        mkdir((f + "/sub").c_str(), 0700);
        mkfifo((f + "/pipe").c_str(), 0600);
        if (FILE* file = std::fopen((f + "/a.txt").c_str(), "wb")) {
            std::fputs("inc <%SEEALSO Z%><%example%> ex", file);
            std::fclose(file);
        }
        return f;
    }();
    return folder;
}

// The walk over the tags, put back together.
void CheckWalk(const std::string& text) {
    std::string again;
    size_t pos = 0;
    std::string_view before, tag;
    while (pos < text.size()) {
        const bool found = NextDirectiveTag(text, pos, before, tag);
        again += before;
        if (found) again += "<%" + std::string(tag) + "%>";
    }
    if (again != text) Fail("the directive walk does not give back its text");
}

int32_t LinesOf(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    int32_t lines = 1;
    for (size_t i = 0; i < text.size(); ++i)
        lines += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
    return lines;
}

std::string Snapshot(const TDescriptionList& list) {
    std::string out;
    for (const TDescription* d : list.Sorted()) {
        out += d->Symbol + '\x01' + d->Text + '\x01' + d->Example + '\x01' + d->FileName + '\x01' +
               std::to_string(d->StartLine) + ',' + std::to_string(d->EndLine);
        for (int i = 0; i < d->SeeAlsoCount(); ++i) out += '\x02' + d->SeeAlsoItems(i);
        out += '\x03';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int language = data[0] & 1;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string fileName = Folder() + (language == 0 ? "/u.pas" : "/u.cpp");
    CheckWalk(text);

    TMemoryStream stream;
    if (!text.empty()) stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    stream.SetPosition(static_cast<int64_t>(text.size() / 2));
    TDescriptionList list;
    TStringList includes;
    if (!list.ParseStream(language, &stream, &includes, fileName, true)) Fail("a language reader did not run");
    if (stream.Size() != static_cast<int64_t>(text.size()) ||
        stream.Position() != static_cast<int64_t>(text.size() / 2) ||
        (!text.empty() && std::memcmp(stream.Memory(), text.data(), text.size()) != 0))
        Fail("the caller's stream changed");

    const int32_t lines = LinesOf(text);
    for (const TDescription* d : list.Sorted()) {
        if (d->StartLine < 1 || d->StartLine > lines || d->EndLine < d->StartLine || d->EndLine > lines)
            Fail("lines outside the text: " + std::to_string(d->StartLine) + "-" + std::to_string(d->EndLine));
        if (d->FileName != fileName) Fail("a description of another file");
        CheckWalk(d->Text);
        const std::string upper = UpperCase(d->Text);
        if (upper.find("<%EXAMPLE%>") != std::string::npos) Fail("an example marker left in the text");
        for (int i = 0; i < d->SeeAlsoCount(); ++i) {
            const std::string item = d->SeeAlsoItems(i);
            if (item.empty() || item != Trim(item) || item.find(',') != std::string::npos)
                Fail("a see-also item untrimmed or with a comma: " + item);
        }
    }
    for (int i = 0; i < includes.Count(); ++i)
        if (includes[i].empty()) Fail("an empty include name");

    TDescriptionList again;
    again.ParseStream(language, &stream, nullptr, fileName, true);
    if (Snapshot(again) != Snapshot(list)) Fail("a second reading differs");
    return 0;
}
