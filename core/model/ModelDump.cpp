/*
 * Turns a class model into a plain text dump: each class with its fields, properties and methods,
 * its nested classes indented below it, then the global routines. Classes and routines are ordered
 * by shown file name, line and name, members by their place in the source. PrintText drives it:
 * Sorted and SortedRoutines put the items in order, PrintClass asks PlacesOf for the members, and
 * the lines gather in FLine until Flush hands them to the stream. MembersOf gives the members as
 * records instead. The const methods still write to FLine, the word caches, the field order and
 * the last file text, so one object serves one thread at a time.
 */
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
    // A negative StartPos becomes a huge size_t here and leaves through the next test, as does a
    // position behind the end of a file that has become shorter.
    const size_t from = static_cast<size_t>(F->StartPos);
    if (from >= Text.size()) return INT32_MAX;
    // EndPos counts as the last character of the declaration, hence the + 1; an EndPos before
    // StartPos means no usable end, and the search runs to the end of the text.
    const size_t to =
        std::min(Text.size(), F->EndPos >= F->StartPos ? static_cast<size_t>(F->EndPos) + 1 : Text.size());
    for (size_t at = Text.find(F->Name, from); at != std::string::npos && at + F->Name.size() <= to;
         at = Text.find(F->Name, at + 1)) {
        // For a field A in "Alpha, A: Integer" the hit at offset 0 is refused because "l" follows
        // it, and the one at 7 is taken.
        const bool before = at > 0 && mirvane::text::IsIdentChar(static_cast<unsigned char>(Text[at - 1]));
        const size_t end = at + F->Name.size();
        const bool after = end < Text.size() && mirvane::text::IsIdentChar(static_cast<unsigned char>(Text[end]));
        if (!before && !after) return static_cast<int32_t>(at);
    }
    // The largest value puts a name that was not found behind its neighbours that were.
    return INT32_MAX;
}

}  // namespace

// FBaseFolder is made from the member FBase because Base has been moved from by then, so the class
// has to declare FBase before FBaseFolder.
TModelDump::TModelDump(const TClasslist* Model, std::string Base)
    : FModel(Model), FBase(std::move(Base)), FBaseFolder(IncludeTrailingBackslash(FBase)) {}

// The result is a view into Full and lives no longer than it. Comparing with the trailing
// separator keeps a sibling folder whose name merely starts like the base from being cut: with
// base src, src/a.pas shows as a.pas while src2/a.pas stays whole. The comparison is
// case-sensitive, and an empty base cuts nothing.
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
    // A code without a word still shows up in the dump, as its number.
    return s.empty() ? "visibility " + std::to_string(Visibility) : s;
}

// The words come lowest bit first, whatever order the source had them in: 0x0005 gives the word of
// bit 0, then that of bit 2. A set bit without a word appears as "bit 2", so none is lost.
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

// Keeps the text of one file, the last one asked for. The reference is to that single buffer, so a
// call with another file name changes what an earlier result shows.
const std::string& TModelDump::FileText(const std::string& FileName) const {
    if (FTextRead && FTextFile == FileName) return FText;
    // Noted before the reading, so a file that cannot be read is not tried again for every group
    // of fields in it. FTextRead is needed beside the name because an empty FTextFile would
    // otherwise match an empty name before anything was read.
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

// Fields declared together, as in "B, A: Integer", share one StartPos, which cannot tell them
// apart. For such groups the offset of each name in the file text is noted: with the declaration
// at 40, B gets 40 and A gets 43, so B comes first. The file is read only when a class has such a
// group.
void TModelDump::NoteFieldOrder(const TClassDescription* C) const {
    std::vector<TFieldDescription*> fields;
    for (int i = 0; i < C->Fields->Count(); ++i) fields.push_back(C->Fields->Items(i));
    std::stable_sort(fields.begin(), fields.end(),
                     [](const TFieldDescription* a, const TFieldDescription* b) { return a->StartPos < b->StartPos; });
    // Each pass takes the run i..j-1 of fields with equal StartPos; the sort above has made those
    // runs contiguous.
    for (size_t i = 0; i < fields.size();) {
        size_t j = i + 1;
        while (j < fields.size() && fields[j]->StartPos == fields[i]->StartPos) ++j;
        // A lone field needs no tie-break, and a negative StartPos is no place in the text to
        // search from.
        if (j - i > 1 && fields[i]->StartPos >= 0) {
            const std::string& text = FileText(C->FileName());
            for (size_t k = i; k < j; ++k) FFieldOrder[fields[k]] = NameOffset(text, fields[k]);
        }
        i = j;
    }
}

// Places hold pointers to the members and their names, so the class must not change while the
// result is in use.
std::vector<TModelDump::Place> TModelDump::PlacesOf(const TClassDescription* C) const {
    // Must run before the loop below, which looks the noted offsets up; a field that has none gets
    // -1.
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
    // Compares line, then position, then the noted offset, then name. When all four are equal, the
    // stable sort leaves fields before methods, since they were added first.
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
            // The last value is the field itself; a method's record has null there, which tells
            // the two apart.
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

// F must have a PropertyInfo, as it is used without a test; PrintClass asks IsPropertyDeclared
// first. The declaration is rebuilt from its parts: "Items[I: Integer]: string read GetItem" in
// Pascal order, the type in front of the name for C++.
void TModelDump::AppendPropertyText(std::string& s, const TFieldDescription* F) {
    const TPropertyDescription* p = F->PropertyInfo.get();
    const auto appendName = [&] {
        s.append(F->Name);
        if (!p->Params.empty()) s.append("[").append(p->Params).append("]");
    };
    // A property may stand without a type; then neither the colon nor the C++ type prefix is
    // written.
    if (Trim(F->FieldType).empty()) {
        appendName();
    } else if (F->Language == lgCpp) {
        s.append(F->FieldType).append(" ");
        appendName();
    } else {
        appendName();
        s.append(": ").append(F->FieldType);
    }
    // The specifiers come in this fixed order, whatever order the source used, and empty ones are
    // left out.
    for (const auto& [word, value] : {std::pair<const char*, const std::string*>{"index", &p->Index},
                                      {"read", &p->Read}, {"write", &p->Write}, {"stored", &p->Stored}}) {
        if (!value->empty()) s.append(" ").append(word).append(" ").append(*value);
    }
    // Default doubles as a marker: the word nodefault in it is a specifier of its own, not a value
    // to put behind "default".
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
    // Both maps point into the names without copying them, so FileName has to return a reference
    // to a string that stays in place during the call.
    std::unordered_map<std::string_view, size_t> fileIndex;
    std::vector<std::string> shown;
    std::vector<size_t> itemFile;
    itemFile.reserve(Items.size());
    for (const Item* i : Items) {
        const std::string& name = i->FileName();
        const auto [at, new_address] = fileAt.try_emplace(name.data(), 0);
        if (new_address) {
            // The number given is the next position in shown, so it serves as the index there.
            // Equal texts at different addresses end up with the same number.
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
    // Different full names can show alike, for instance one cut by the base and one already
    // relative. Shown names b, a, b get ranks 1, 0, 1, so the items of both b files are sorted
    // together by line.
    std::vector<size_t> rank(shown.size());
    for (size_t i = 0, r = 0; i < byName.size(); ++i) {
        if (i > 0 && shown[byName[i]] != shown[byName[i - 1]]) ++r;
        rank[byName[i]] = r;
    }
    // The items of each rank together in list order (a counting sort, which
    // keeps the order among equals), then each file's by line and name: a
    // tree's files hold a few dozen items each, and those sorts are short.
    // The line beside the item: the sort reaches an item itself only for
    // two of one line.
    struct Keyed {
        int32_t Line;
        const Item* Of;
    };
    // Counts go one slot up, so that the running sum turns them into starts. Items of ranks 0, 2,
    // 0 among three files give 0, 2, 0, 1 and then 0, 2, 2, 3: rank 0 fills 0..1, rank 1 is empty,
    // rank 2 has position 2. Ranks left over by shared shown names are empty ranges too.
    std::vector<size_t> first(shown.size() + 1, 0);
    for (size_t i = 0; i < Items.size(); ++i) ++first[rank[itemFile[i]] + 1];
    for (size_t r = 1; r < first.size(); ++r) first[r] += first[r - 1];
    std::vector<Keyed> keyed(Items.size());
    {
        // A copy serves as the write positions, because first is still needed unchanged for the
        // ranges sorted below.
        std::vector<size_t> next(first.begin(), first.end() - 1);
        for (size_t i = 0; i < Items.size(); ++i) keyed[next[rank[itemFile[i]]]++] = {Items[i]->StartLine, Items[i]};
    }
    for (size_t r = 0; r + 1 < first.size(); ++r) {
        const auto from = keyed.begin() + static_cast<std::ptrdiff_t>(first[r]);
        const auto to = keyed.begin() + static_cast<std::ptrdiff_t>(first[r + 1]);
        if (to - from < 2) continue;
        std::stable_sort(from, to, [](const Keyed& a, const Keyed& b) {
            if (a.Line != b.Line) return a.Line < b.Line;
            return a.Of->Name < b.Of->Name;
        });
    }
    // Items is this function's own copy, so it is reused for the result.
    for (size_t i = 0; i < keyed.size(); ++i) Items[i] = keyed[i].Of;
    return Items;
}

}  // namespace

// Serves the model's top-level classes as well as the nested list of a class.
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
    // The cast relies on a routine list holding only TProcDescription members, as
    // TRoutineList::Items does.
    r->ForEach([&routines](const TMethodDescription* m) { routines.push_back(static_cast<const TProcDescription*>(m)); });
    return InDumpOrder(std::move(routines), *this);
}

namespace {

void AppendNumber(std::string& Line, int32_t N) {
    // A line number: written from the back, without a call.
    if (N >= 0) {
        // Ten digits are enough for the largest int32_t, 2147483647. The loop tests at its end so
        // that 0 still gives one digit.
        char digits[10];
        char* at = digits + sizeof digits;
        uint32_t n = static_cast<uint32_t>(N);
        do {
            *--at = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
        Line.append(at, static_cast<size_t>(digits + sizeof digits - at));
        return;
    }
    // Negative numbers, up to 11 characters with the sign, take the general way.
    char digits[16];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, N);
    Line.append(digits, static_cast<size_t>(end - digits));
}

// The stream takes the lines some tens of kilobytes at a time: an
// insertion per piece, and then one per line, cost more than making them.
// Last, everything left.
constexpr size_t kFlushAt = 64 * 1024;
void Flush(std::ostream& Out, std::string& Line, bool Last = false) {
    // Called after each finished line, so the buffer passes the limit by at most the line just
    // added.
    if (Line.size() < kFlushAt && !Last) return;
    Out.write(Line.data(), static_cast<std::streamsize>(Line.size()));
    Line.clear();
}


}  // namespace

const std::string& TModelDump::CachedVisibility(uint8_t Visibility, uint8_t Language) const {
    // Both codes are bytes, so the shifted pair is a unique key: visibility 1 and language 2 give
    // 258. The word is made only when the key is new.
    auto [it, fresh] = FVisibilityWords.try_emplace(static_cast<uint16_t>(Visibility << 8 | Language));
    if (fresh) it->second = VisibilityText(Visibility, Language);
    return it->second;
}

const std::string& TModelDump::CachedDirectives(uint16_t Directives, uint8_t Language) const {
    // The 16 directive bits sit above the language byte, so each combination is worked out once
    // however many methods share it.
    auto [it, fresh] = FDirectiveTexts.try_emplace(uint32_t{Directives} << 8 | Language);
    // Every word brings its own leading space and brackets, so a method without directives adds
    // nothing to its line.
    if (fresh)
        for (const std::string& w : DirectiveWords(Directives, Language)) it->second.append(" [").append(w).append("]");
    return it->second;
}

const std::string& TModelDump::CachedMethodKind(uint8_t Kind) const {
    auto [it, fresh] = FKindWords.try_emplace(Kind);
    if (fresh) it->second = Word(MethodKindToStr, Kind);
    return it->second;
}

// Appends to FLine and may leave text there on return; the last Flush in PrintText writes the
// remainder.
void TModelDump::PrintClass(std::ostream& Out, const TClassDescription* C, int Depth) const {
    // The separators as views: a dump appends several for every member.
    using namespace std::string_view_literals;
    // Four spaces per level, and two more for members: a class nested once starts at column 4, its
    // members at 6.
    const std::string indent(static_cast<size_t>(Depth) * 4, ' ');
    std::string& line = FLine;
    line.append(indent).append(Word(ClassKindToStr, C->Kind)).append(" "sv).append(C->Name);
    if (!C->TemplateArgs.empty()) line.append(" <"sv).append(C->TemplateArgs).append(">"sv);
    const std::string ancestors = C->Ancestors->GetText();
    if (!ancestors.empty()) line.append(" : "sv).append(ancestors);
    if (!C->Guid.empty()) line.append(" ["sv).append(C->Guid).append("]"sv);
    line.append("  "sv).append(Shown(C->FileName())).append(":"sv);
    AppendNumber(line, C->StartLine);
    line += '\n';
    Flush(Out, line);
    // The lines MembersOf would give, made in place.
    for (const Place& p : PlacesOf(C)) {
        line.append(indent).append("  "sv);
        if (const TFieldDescription* f = p.Field) {
            line.append(CachedVisibility(f->Visibility, f->Language)).append(" "sv);
            if (f->IsPropertyDeclared()) {
                line.append("property "sv);
                AppendPropertyText(line, f);
            } else {
                line.append("field "sv).append(f->GetDisplayText(dsWithType));
            }
        } else {
            const TMethodDescription* md = p.Method;
            line.append(CachedVisibility(md->Visibility, md->Language)).append(" "sv);
            line.append(CachedMethodKind(md->Kind)).append(" "sv);
            // Writes straight into the line buffer, which spares a temporary string for each
            // method.
            md->AppendDisplayText(line, dsWithParams);
            line.append(CachedDirectives(md->Directives, md->Language));
            if (!md->MessageName.empty()) line.append(" ("sv).append(md->MessageName).append(")"sv);
        }
        line.append("  line "sv);
        AppendNumber(line, p.Line);
        line += '\n';
        Flush(Out, line);
    }
    // Nested classes follow after all members of the outer one. A class at the depth limit is
    // still printed, but its own nested classes are not, which bounds the recursion.
    if (C->NestedClasses && Depth < kMaxDepth)
        for (const TClassDescription* n : Sorted(C->NestedClasses.get())) PrintClass(Out, n, Depth + 1);
}

void TModelDump::PrintText(std::ostream& Out) const {
    using namespace std::string_view_literals;
    std::string& line = FLine;
    // FLine outlives a call, so anything left from a run that ended early, as by an exception, is
    // dropped first.
    line.clear();
    for (const TClassDescription* c : Sorted(FModel)) PrintClass(Out, c, 0);
    for (const TProcDescription* r : SortedRoutines()) {
        line.append("routine "sv).append(CachedMethodKind(r->Kind)).append(" "sv);
        r->AppendDisplayText(line, dsWithParams);
        line.append(CachedDirectives(r->Directives, r->Language));
        line.append("  "sv).append(Shown(r->FileName())).append(":"sv);
        AppendNumber(line, r->StartLine);
        line += '\n';
        Flush(Out, line);
    }
    // Forced, because what remains is usually below the flush limit and would otherwise not reach
    // the stream.
    Flush(Out, line, true);
}

// Holds the whole dump in memory; for a large model PrintText can write to a file stream directly.
std::string TModelDump::Text() const {
    std::ostringstream out;
    PrintText(out);
    return out.str();
}

}  // namespace mirvane::model
