// Input: one byte of options (bit 0 reads the implementation part, bit 1
// records positions), then the Pascal text. The parse must end without a
// fault; every class and member it registers must lie in the text; parsing
// the same text again over the model (mark, parse, sweep) must keep the
// same objects and leave nothing stale; the quick pass over statements must
// give the outcome of the parse that reads every token, and the headings'
// parameters taken by the separators of their tokens what their scanned
// texts give.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/model/ClassList.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/MethodDescriptionList.h"
#include "core/source/PascalParser.h"
#include "fuzz/PascalParseRecord.h"

namespace {
[[noreturn]] void Fail(const char* why) {
    std::fprintf(stderr, "pascal_parser_fuzz: %s\n", why);
    __builtin_trap();
}

void CheckRange(const TCodeObject* o, int32_t length) {
    if (o->StartPos < 0 || o->StartPos > length || o->EndPos < o->StartPos || o->EndPos > length)
        Fail("position outside the text");
    if (o->StartLine < 1 || o->EndLine < o->StartLine) Fail("line out of order");
}

// Every object of the model, in model order.
std::vector<const void*> Objects(const TClasslist& model, int32_t length) {
    std::vector<const void*> out;
    for (int i = 0; i < model.Count(); ++i) {
        const TClassDescription* c = model.Items(i);
        if (c->Language != lgPascal || c->Kind > ckDispInterface) Fail("not a Pascal class");
        if (c->Valid != 1) Fail("stale class after the sweep");
        CheckRange(c, length);
        out.push_back(c);
        for (int m = 0; m < c->Methods->Count(); ++m) {
            if (c->Methods->Items(m)->Valid != 1) Fail("stale method after the sweep");
            CheckRange(c->Methods->Items(m), length);
            out.push_back(c->Methods->Items(m));
        }
        for (int f = 0; f < c->Fields->Count(); ++f) {
            if (c->Fields->Items(f)->Valid != 1) Fail("stale field after the sweep");
            CheckRange(c->Fields->Items(f), length);
            out.push_back(c->Fields->Items(f));
        }
    }
    for (int r = 0; r < model.Routines->Count(); ++r) {
        CheckRange(model.Routines->Items(r), length);
        out.push_back(model.Routines->Items(r));
    }
    return out;
}

void ParseOnce(TClasslist& model, const std::string& text, bool implementation, bool positions) {
    model.MarkFile("fuzz.pas", 0);
    TPascalFileParser p("fuzz.pas", text.c_str(), static_cast<int32_t>(text.size()), &model);
    p.ParseImplementation = implementation;
    p.RecordPositions = positions;
    p.Run();
    model.DeleteMarked(0, "fuzz.pas");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool implementation = (data[0] & 1) != 0;
    const bool positions = (data[0] & 2) != 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // The tokenizer reads up to the first NUL: positions lie before it.
    const int32_t length = static_cast<int32_t>(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));

    TClasslist model;
    ParseOnce(model, text, implementation, positions);
    const std::vector<const void*> first = Objects(model, length);
    ParseOnce(model, text, implementation, positions);
    if (Objects(model, length) != first) Fail("a re-parse changed the model");

    mirvane::testing::TPascalParseOptions quick;
    quick.Implementation = implementation;
    quick.Positions = positions;
    mirvane::testing::TPascalParseOptions full = quick;
    full.Quick = false;
    const std::string record = mirvane::testing::PascalParseRecord(text, quick);
    if (record != mirvane::testing::PascalParseRecord(text, full))
        Fail("the quick pass and the full parse disagree");
    mirvane::testing::TPascalParseOptions scanned = quick;
    scanned.HeadingMarks = false;
    if (record != mirvane::testing::PascalParseRecord(text, scanned))
        Fail("parameters from the separators of their tokens and from their scanned text disagree");
    return 0;
}
