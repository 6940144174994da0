// Input: one flag byte (bit 0: record positions), then the C++ text. The
// parse must end without a fault, twice over one model (the second time as a
// re-parse: mark, parse, sweep), and what it registers must hold together:
// nesting within the cap, ranges inside the text, every class and member
// valid after the sweep.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/MethodDescription.h"
#include "core/model/MethodDescriptionList.h"
#include "core/source/CPPParser.h"
#include "vcl/Classes.h"

namespace {
[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "cpp_parser_fuzz: %s\n", why.c_str());
    __builtin_trap();
}

void CheckRange(const TCodeObject* o, int32_t textEnd, const char* what) {
    if (o->StartPos < -1 || o->StartPos > textEnd || o->EndPos < -1 || o->EndPos > textEnd)
        Fail(std::string(what) + " range outside the text");
    if (o->StartPos >= 0 && o->EndPos >= 0 && o->EndPos < o->StartPos) Fail(std::string(what) + " ends before it starts");
    if (o->Valid != 1) Fail(std::string(what) + " stale after the sweep");
}

void CheckModel(TClasslist* list, int32_t textEnd) {
    std::vector<std::pair<TCommonClassList*, int>> work{{list, 0}};
    while (!work.empty()) {
        auto [l, level] = work.back();
        work.pop_back();
        if (level >= mirvane::model::kMaxNesting) Fail("class nested deeper than the cap");
        for (int i = 0; i < l->Count(); ++i) {
            TClassDescription* c = l->Items(i);
            if (c->Name.empty()) Fail("a class without a name");
            CheckRange(c, textEnd, "class");
            for (int m = 0; m < c->Methods->Count(); ++m) CheckRange(c->Methods->Items(m), textEnd, "method");
            for (int f = 0; f < c->Fields->Count(); ++f) {
                const TFieldDescription* fd = c->Fields->Items(f);
                if (fd->Name.empty()) Fail("a field without a name");
                CheckRange(fd, textEnd, "field");
            }
            if (c->HasNestedClasses()) work.push_back({c->NestedClasses.get(), level + 1});
        }
    }
    for (int r = 0; r < list->Routines->Count(); ++r) CheckRange(list->Routines->Items(r), textEnd, "routine");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool positions = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // The parser reads up to the first NUL, as the tokenizer does.
    const int32_t textEnd = static_cast<int32_t>(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));

    TClasslist list;
    TStringList includes;
    ParseCPPText(&list, "fuzz.h", text, positions, &includes);
    for (int i = 0; i < includes.Count(); ++i)
        if (includes.Get(i).empty()) Fail("an empty include name");
    list.MarkFile("fuzz.h", 0);
    ParseCPPText(&list, "fuzz.h", text, !positions, nullptr);
    list.DeleteMarked(0, "fuzz.h");
    CheckModel(&list, textEnd);
    return 0;
}
