// The whole outcome of one Pascal file parse over a fresh model, as one
// text: the model as the class-information file saves it (classes, members
// with their positions, routines), the declaration ranges, the include
// names and where the parse stopped. Parses that agree give equal records;
// the file parser's quick pass over statements is checked against the
// parse that reads every token, and the separators of the headings'
// parameter lists taken from their tokens against those their texts give.
#pragma once

#include <cstdint>
#include <string>

#include "core/model/ClassList.h"
#include "core/source/PascalParser.h"
#include "vcl/Classes.h"

namespace mirvane::testing {

struct TPascalParseOptions {
    bool Implementation = true;
    bool Positions = true;
    bool Quick = true;
    bool HeadingMarks = true;
};

inline std::string PascalParseRecord(const std::string& Text, const TPascalParseOptions& Options) {
    TClasslist model;
    TPascalFileParser p("/src/Unit1.pas", Text.c_str(), static_cast<int32_t>(Text.size()), &model);
    p.ParseImplementation = Options.Implementation;
    p.RecordPositions = Options.Positions;
    p.QuickPass = Options.Quick;
    p.UseHeadingMarks(Options.HeadingMarks);
    p.Run();

    TMemoryStream saved;
    model.SaveToStream(&saved);
    std::string out(static_cast<const char*>(saved.Memory()), static_cast<size_t>(saved.Size()));
    const auto number = [&out](int32_t n) { out += std::to_string(n) + ' '; };
    out += "\nranges ";
    for (int i = 0; i < model.Count(); ++i) {
        const TPositionInfo* info = model.Items(i)->PositionInfo.get();
        if (!info) continue;
        out += model.Items(i)->Name + ' ';
        for (const auto* records : {&info->Sections, &info->FieldEnds, &info->PropertyEnds, &info->MethodEnds})
            for (const TPositionRecord& r : *records) {
                number(r.StartLine);
                number(r.EndLine);
                number(r.StartPos);
                number(r.EndPos);
            }
    }
    out += "\nincludes ";
    for (int i = 0; i < p.Includes->Count(); ++i) out += p.Includes->Get(i) + '|';
    out += "\nstopped at ";
    const TPascalTokenizer* t = p.Tokenizer();
    number(t->CurrentStart());
    number(t->GetLine());
    number(p.InImplementation ? 1 : 0);
    number(p.Stop ? 1 : 0);
    return out;
}

}  // namespace mirvane::testing
