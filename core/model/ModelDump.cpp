#include "core/model/ModelDump.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/MethodDescriptionList.h"
#include "core/model/ModelNames.h"
#include "core/util/FileTools.h"
#include "core/util/SharedLoadMemoryStream.h"
#include "core/util/TextScan.h"
#include "vcl/SysUtils.h"

namespace mirvane::model {

namespace {

// Nested classes are walked at most this deep, as everywhere in the model.
constexpr int kMaxDepth = kMaxNesting;

// Where a field's name first stands as a whole word in its declaration;
// past the end when it is not found there.
int32_t NameOffset(const std::string& Text, const TFieldDescription* F) {
    const size_t from = static_cast<size_t>(F->StartPos);
    if (from >= Text.size()) return INT32_MAX;
    const size_t to =
        std::min(Text.size(), F->EndPos >= F->StartPos ? static_cast<size_t>(F->EndPos) + 1 : Text.size());
    for (size_t at = Text.find(F->Name, from); at != std::string::npos && at + F->Name.size() <= to;
         at = Text.find(F->Name, at + 1)) {
        const bool before = at > 0 && mirvane::text::IsIdentChar(static_cast<unsigned char>(Text[at - 1]));
        const size_t end = at + F->Name.size();
        const bool after = end < Text.size() && mirvane::text::IsIdentChar(static_cast<unsigned char>(Text[end]));
        if (!before && !after) return static_cast<int32_t>(at);
    }
    return INT32_MAX;
}

}  // namespace

TModelDump::TModelDump(const TClasslist* Model, std::string Base)
    : FModel(Model), FBase(std::move(Base)), FBaseFolder(IncludeTrailingBackslash(FBase)) {}

std::string_view TModelDump::Shown(const std::string& Full) const {
    const std::string_view full(Full);
    if (!FBase.empty() && full.substr(0, FBaseFolder.size()) == FBaseFolder) return full.substr(FBaseFolder.size());
    return full;
}

std::string TModelDump::Word(void (*Fn)(uint8_t, std::string&), uint8_t Code) {
    std::string s;
    Fn(Code, s);
    return s;
}

std::string TModelDump::VisibilityText(uint8_t Visibility, uint8_t Language) {
    std::string s = VisibilityWord(Visibility, Language);
    return s.empty() ? "visibility " + std::to_string(Visibility) : s;
}

std::vector<std::string> TModelDump::DirectiveWords(uint16_t Directives, uint8_t Language) {
    std::vector<std::string> words;
    for (int bit = 0; bit < 16; ++bit) {
        if ((Directives & (1u << bit)) == 0) continue;
        std::string w;
        DirectiveToStr(bit, Language, w);
        words.push_back(w.empty() ? "bit " + std::to_string(bit) : w);
    }
    return words;
}

const std::string& TModelDump::FileText(const std::string& FileName) const {
    if (FTextRead && FTextFile == FileName) return FText;
    FTextRead = true;
    FTextFile = FileName;
    struct stat info {};
    if (ReadWholeFile(FileName, FText, info) == TWholeFileRead::Read) return FText;
    try {
        // Not there as named: the class library's open looks further.
        TSharedLoadMemoryStream stream;
        stream.LoadFromFile(FileName);
        FText.assign(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
    } catch (const Exception&) {
        // Without the text the fields keep their name order.
    }
    return FText;
}

void TModelDump::NoteFieldOrder(const TClassDescription* C) const {
    std::vector<TFieldDescription*> fields;
    for (int i = 0; i < C->Fields->Count(); ++i) fields.push_back(C->Fields->Items(i));
    std::stable_sort(fields.begin(), fields.end(),
                     [](const TFieldDescription* a, const TFieldDescription* b) { return a->StartPos < b->StartPos; });
    for (size_t i = 0; i < fields.size();) {
        size_t j = i + 1;
        while (j < fields.size() && fields[j]->StartPos == fields[i]->StartPos) ++j;
        if (j - i > 1 && fields[i]->StartPos >= 0) {
            const std::string& text = FileText(C->FileName());
            for (size_t k = i; k < j; ++k) FFieldOrder[fields[k]] = NameOffset(text, fields[k]);
        }
        i = j;
    }
}

std::vector<TModelDump::Place> TModelDump::PlacesOf(const TClassDescription* C) const {
    NoteFieldOrder(C);
    std::vector<Place> places;
    places.reserve(static_cast<size_t>(C->Fields->Count() + C->Methods->Count()));
    for (int i = 0; i < C->Fields->Count(); ++i) {
        const TFieldDescription* f = C->Fields->Items(i);
        const auto order = FFieldOrder.find(f);
        places.push_back({f->StartLine, f->StartPos, order == FFieldOrder.end() ? -1 : order->second, &f->Name, f,
                          nullptr});
    }
    for (int i = 0; i < C->Methods->Count(); ++i) {
        const TMethodDescription* md = C->Methods->Items(i);
        places.push_back({md->StartLine, md->StartPos, -1, &md->Name, nullptr, md});
    }
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        if (a.Line != b.Line) return a.Line < b.Line;
        if (a.Pos != b.Pos) return a.Pos < b.Pos;
        if (a.Order != b.Order) return a.Order < b.Order;
        return *a.Name < *b.Name;
    });
    return places;
}

std::vector<TModelDump::Member> TModelDump::MembersOf(const TClassDescription* C) const {
    // Sorted by their places first, then made: the texts are not moved
    // about by the sort.
    const std::vector<Place> places = PlacesOf(C);
    std::vector<Member> out;
    out.reserve(places.size());
    for (const Place& p : places) {
        if (const TFieldDescription* f = p.Field) {
            out.push_back({p.Line, p.Pos, p.Order, f->Name, CachedVisibility(f->Visibility, f->Language),
                           f->IsPropertyDeclared() ? "property" : "field", f->GetDisplayText(dsWithType), {}, {}, f});
        } else {
            const TMethodDescription* md = p.Method;
            out.push_back({p.Line, p.Pos, -1, md->Name, CachedVisibility(md->Visibility, md->Language),
                           CachedMethodKind(md->Kind), md->GetDisplayText(dsWithParams),
                           DirectiveWords(md->Directives, md->Language), md->MessageName, nullptr});
        }
    }
    return out;
}

std::string TModelDump::PropertyText(const TFieldDescription* F) {
    std::string s;
    AppendPropertyText(s, F);
    return s;
}

void TModelDump::AppendPropertyText(std::string& s, const TFieldDescription* F) {
    const TPropertyDescription* p = F->PropertyInfo.get();
    const auto appendName = [&] {
        s.append(F->Name);
        if (!p->Params.empty()) s.append("[").append(p->Params).append("]");
    };
    if (Trim(F->FieldType).empty()) {
        appendName();
    } else if (F->Language == lgCpp) {
        s.append(F->FieldType).append(" ");
        appendName();
    } else {
        appendName();
        s.append(": ").append(F->FieldType);
    }
    for (const auto& [word, value] : {std::pair<const char*, const std::string*>{"index", &p->Index},
                                      {"read", &p->Read}, {"write", &p->Write}, {"stored", &p->Stored}}) {
        if (!value->empty()) s.append(" ").append(word).append(" ").append(*value);
    }
    if (p->Default == "nodefault")
        s.append(" nodefault");
    else if (!p->Default.empty())
        s.append(" default ").append(p->Default);
}

namespace {

// Items in the dump's order: by shown file name, line, then name; the
// stable sort keeps the list's order among equals. Each distinct file name
// is shown and ranked once, not per item and comparison: a whole tree's
// dump has hundreds of thousands of routines in a few thousand files.
template <class Item>
std::vector<const Item*> InDumpOrder(std::vector<const Item*> Items, const TModelDump& Dump) {
    // Routines share the text of their file name: its address is hashed,
    // and the text itself once per address.
    std::unordered_map<const char*, size_t> fileAt;
    std::unordered_map<std::string_view, size_t> fileIndex;
    std::vector<std::string> shown;
    std::vector<size_t> itemFile;
    itemFile.reserve(Items.size());
    for (const Item* i : Items) {
        const std::string& name = i->FileName();
        const auto [at, new_address] = fileAt.try_emplace(name.data(), 0);
        if (new_address) {
            const auto [it, fresh] = fileIndex.try_emplace(name, shown.size());
            if (fresh) shown.emplace_back(Dump.Shown(name));
            at->second = it->second;
        }
        itemFile.push_back(at->second);
    }
    // Files ranked by their shown names; one shown name, one rank.
    std::vector<size_t> byName(shown.size());
    for (size_t i = 0; i < byName.size(); ++i) byName[i] = i;
    std::sort(byName.begin(), byName.end(), [&](size_t a, size_t b) { return shown[a] < shown[b]; });
    std::vector<size_t> rank(shown.size());
    for (size_t i = 0, r = 0; i < byName.size(); ++i) {
        if (i > 0 && shown[byName[i]] != shown[byName[i - 1]]) ++r;
        rank[byName[i]] = r;
    }
    // The line beside the rank: the sort reaches an item itself only for
    // two of one file and line.
    struct Keyed {
        uint32_t File;
        int32_t Line;
        const Item* Of;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(Items.size());
    for (size_t i = 0; i < Items.size(); ++i)
        keyed.push_back({static_cast<uint32_t>(rank[itemFile[i]]), Items[i]->StartLine, Items[i]});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.File != b.File) return a.File < b.File;
        if (a.Line != b.Line) return a.Line < b.Line;
        return a.Of->Name < b.Of->Name;
    });
    for (size_t i = 0; i < keyed.size(); ++i) Items[i] = keyed[i].Of;
    return Items;
}

}  // namespace

std::vector<const TClassDescription*> TModelDump::Sorted(const TCommonClassList* List) const {
    std::vector<const TClassDescription*> classes;
    classes.reserve(static_cast<size_t>(List->Count()));
    for (int i = 0; i < List->Count(); ++i) classes.push_back(List->Items(i));
    return InDumpOrder(std::move(classes), *this);
}

std::vector<const TProcDescription*> TModelDump::SortedRoutines() const {
    const TRoutineList* r = FModel->Routines.get();
    std::vector<const TProcDescription*> routines;
    routines.reserve(static_cast<size_t>(r->Count()));
    for (int i = 0; i < r->Count(); ++i) routines.push_back(r->Items(i));
    return InDumpOrder(std::move(routines), *this);
}

namespace {

void AppendNumber(std::string& Line, int32_t N) {
    char digits[16];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, N);
    Line.append(digits, static_cast<size_t>(end - digits));
}

// The stream takes a whole line at a time: an insertion per piece cost
// more than making the pieces.
void Flush(std::ostream& Out, std::string& Line) {
    Out.write(Line.data(), static_cast<std::streamsize>(Line.size()));
    Line.clear();
}


}  // namespace

const std::string& TModelDump::CachedVisibility(uint8_t Visibility, uint8_t Language) const {
    auto [it, fresh] = FVisibilityWords.try_emplace(static_cast<uint16_t>(Visibility << 8 | Language));
    if (fresh) it->second = VisibilityText(Visibility, Language);
    return it->second;
}

const std::string& TModelDump::CachedDirectives(uint16_t Directives, uint8_t Language) const {
    auto [it, fresh] = FDirectiveTexts.try_emplace(uint32_t{Directives} << 8 | Language);
    if (fresh)
        for (const std::string& w : DirectiveWords(Directives, Language)) it->second.append(" [").append(w).append("]");
    return it->second;
}

const std::string& TModelDump::CachedMethodKind(uint8_t Kind) const {
    auto [it, fresh] = FKindWords.try_emplace(Kind);
    if (fresh) it->second = Word(MethodKindToStr, Kind);
    return it->second;
}

void TModelDump::PrintClass(std::ostream& Out, const TClassDescription* C, int Depth) const {
    const std::string indent(static_cast<size_t>(Depth) * 4, ' ');
    std::string& line = FLine;
    line.append(indent).append(Word(ClassKindToStr, C->Kind)).append(" ").append(C->Name);
    if (!C->TemplateArgs.empty()) line.append(" <").append(C->TemplateArgs).append(">");
    const std::string ancestors = C->Ancestors->GetText();
    if (!ancestors.empty()) line.append(" : ").append(ancestors);
    if (!C->Guid.empty()) line.append(" [").append(C->Guid).append("]");
    line.append("  ").append(Shown(C->FileName())).append(":");
    AppendNumber(line, C->StartLine);
    line += '\n';
    Flush(Out, line);
    // The lines MembersOf would give, made in place.
    for (const Place& p : PlacesOf(C)) {
        line.append(indent).append("  ");
        if (const TFieldDescription* f = p.Field) {
            line.append(CachedVisibility(f->Visibility, f->Language)).append(" ");
            if (f->IsPropertyDeclared()) {
                line.append("property ");
                AppendPropertyText(line, f);
            } else {
                line.append("field ").append(f->GetDisplayText(dsWithType));
            }
        } else {
            const TMethodDescription* md = p.Method;
            line.append(CachedVisibility(md->Visibility, md->Language)).append(" ");
            line.append(CachedMethodKind(md->Kind)).append(" ");
            md->AppendDisplayText(line, dsWithParams);
            line.append(CachedDirectives(md->Directives, md->Language));
            if (!md->MessageName.empty()) line.append(" (").append(md->MessageName).append(")");
        }
        line.append("  line ");
        AppendNumber(line, p.Line);
        line += '\n';
        Flush(Out, line);
    }
    if (C->NestedClasses && Depth < kMaxDepth)
        for (const TClassDescription* n : Sorted(C->NestedClasses.get())) PrintClass(Out, n, Depth + 1);
}

void TModelDump::PrintText(std::ostream& Out) const {
    for (const TClassDescription* c : Sorted(FModel)) PrintClass(Out, c, 0);
    std::string& line = FLine;
    for (const TProcDescription* r : SortedRoutines()) {
        line.append("routine ").append(CachedMethodKind(r->Kind)).append(" ");
        r->AppendDisplayText(line, dsWithParams);
        line.append(CachedDirectives(r->Directives, r->Language));
        line.append("  ").append(Shown(r->FileName())).append(":");
        AppendNumber(line, r->StartLine);
        line += '\n';
        Flush(Out, line);
    }
}

std::string TModelDump::Text() const {
    std::ostringstream out;
    PrintText(out);
    return out.str();
}

}  // namespace mirvane::model
