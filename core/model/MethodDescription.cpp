/*
 * Turns argument-list texts into parameter objects, builds the display, declaration and
 * implementation texts of a method, and writes and reads its stream record. A parse first cuts the
 * text at separators outside literals, comments and brackets, then breaks each piece into name,
 * type and default value. Language chooses the path nearly everywhere: 1 is C++, any other value
 * is handled as Pascal. The record reader and writer must name the same fields in the same order.
 * A global routine builds on the method code, but answers no owner and sends file name changes
 * through the list that holds it.
 */
#include "core/model/MethodDescription.h"

#include "core/model/ClassDescription.h"
#include "core/model/ClassInfoFileError.h"
#include "core/model/MethodDescriptionList.h"
#include "core/util/TextScan.h"

using namespace mirvane::model;

namespace {
using mirvane::text::IsIdentChar;
using mirvane::text::TrimView;

// Bytes FindTopLevel has to look at, besides the separator: quotes,
// brackets and (Pascal) comment openers. Any other byte costs one look in
// the table: the parameter lists are much of what a large library's parse
// reads.
struct TopLevelMarks {
    bool Cpp[256] = {};
    bool Pascal[256] = {};
    constexpr TopLevelMarks() {
        // The double quote is left out for Pascal, where it opens no literal. The closing brace is
        // left out too, since a Pascal brace comment is skipped in one step and its end never
        // reaches the table.
        for (const unsigned char c : {'\'', '(', ')', '[', ']'}) Cpp[c] = Pascal[c] = true;
        for (const unsigned char c : {'"', '{', '}'}) Cpp[c] = true;
        Pascal[static_cast<unsigned char>('{')] = true;
    }
};
constexpr TopLevelMarks kTopLevelMarks;

// The marks and the separators of one kind of scan in one table per
// language, so that most bytes cost a single look.
template <typename IsSeparator>
struct TopLevelStops {
    bool Cpp[256] = {};
    bool Pascal[256] = {};
    constexpr TopLevelStops() {
        for (int c = 0; c < 256; ++c) {
            // The separator test is a default-constructed object, so it must be a lambda without
            // captures. This lets the whole table be filled at compile time.
            const bool separator = IsSeparator{}(static_cast<char>(c));
            Cpp[c] = kTopLevelMarks.Cpp[c] || separator;
            Pascal[c] = kTopLevelMarks.Pascal[c] || separator;
        }
    }
};
template <typename IsSeparator>
constexpr TopLevelStops<IsSeparator> kTopLevelStops;

// Where the first separator (a byte IsSeparator takes) of an argument text
// at or behind From stands outside string and character literals, comments
// (Pascal) and brackets, parentheses or braces, so that a default value
// such as ';', "a,b" or f(1, 2) stays in one piece; npos when there is none.
// An unclosed literal or bracket runs to the end of the text. At a
// separator found the scan is outside all of those, so a scan from behind
// it goes on as this one would have.
template <typename IsSeparator>
size_t FindTopLevel(std::string_view Text, size_t From, uint8_t Language, IsSeparator isSeparator) {
    const bool cpp = Language == 1;
    const bool* marks = cpp ? kTopLevelMarks.Cpp : kTopLevelMarks.Pascal;
    const bool* stops = cpp ? kTopLevelStops<IsSeparator>.Cpp : kTopLevelStops<IsSeparator>.Pascal;
    int depth = 0;
    for (size_t i = From; i < Text.size(); ++i) {
        const char c = Text[i];
        // Tested first because nearly every byte of a parameter text leaves here.
        if (!stops[static_cast<unsigned char>(c)]) continue;
        // A separator counts only at depth 0. In "f(1, 2), b" the comma at 3 is met at depth 1 and
        // passed over, the parenthesis at 6 brings the depth back to 0, and the comma at 7 is the
        // answer.
        if (depth == 0 && isSeparator(c)) return i;
        if (!marks[static_cast<unsigned char>(c)]) continue;
        if (c == '\'' || c == '"') {
            // C++14 digit separator: 1'000.
            if (cpp && c == '\'' && i > 0 && Text[i - 1] >= '0' && Text[i - 1] <= '9') continue;
            // Pascal doubles a quote inside a literal: 'it''s' reads as two
            // literals in a row, which splits nowhere either.
            for (++i; i < Text.size() && Text[i] != c; ++i)
                if (cpp && Text[i] == '\\') ++i;
            // The test is >= and not ==, because a backslash as the last byte moves i one place
            // past the end.
            if (i >= Text.size()) return std::string_view::npos;
            continue;
        }
        // Afterwards i stands on the closing brace and the loop steps over it. Separators and
        // quotes inside the comment are never looked at.
        if (!cpp && c == '{') {
            i = Text.find('}', i);
            if (i == std::string_view::npos) return i;
            continue;
        }
        // Must come before the bracket test below, which would otherwise count this parenthesis as
        // an opener. The search starts two bytes on, so that "(*)" does not close itself with its
        // own star; the extra step then puts i on the final parenthesis, which is not taken for a
        // closer.
        if (!cpp && c == '(' && i + 1 < Text.size() && Text[i + 1] == '*') {
            i = Text.find("*)", i + 2);
            if (i == std::string_view::npos) return i;
            ++i;
            continue;
        }
        // One counter serves all kinds of bracket, so the kinds are not checked against each
        // other. A closer without an opener leaves the depth at 0.
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (depth > 0) {
            --depth;  // a closer: only those are left among the marks
        }
    }
    return std::string_view::npos;
}

// Any byte up to the space counts as blank, so tabs and line breaks do too. The unsigned cast
// keeps bytes above 127 from comparing as negative and passing for blanks.
size_t FindBlank(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) <= ' ') return i;
    return std::string_view::npos;
}

const char* const kCrLf = "\r\n";
}  // namespace

// ---------------------------------------------------------------------------

std::string TParameter::GetText(int Options) const {
    std::string s;
    AppendText(s, Options);
    return s;
}

// C++ order is type, name, modifier, default; Pascal order is modifier, name, type, default. Empty
// parts are left out together with their punctuation.
void TParameter::AppendText(std::string& s, int Options) const {
    // The separators as views: a dump appends a few for every parameter.
    using namespace std::string_view_literals;
    const bool namesOnly = (Options & dsNamesOnly) != 0;
    // s may already hold text, such as "f(". Comparing with this start, and not with zero, puts
    // the blank before the name only when this parameter's own type was written.
    const size_t start = s.size();
    if (Language == 1) {
        if (!namesOnly) s += ParamType;
        if (!Name.empty()) {
            if (s.size() > start) s += ' ';
            s += Name;
        }
        if (!namesOnly) {
            s += Modifier;
            if (!DefaultValue.empty()) s.append(" = "sv).append(DefaultValue);
        }
    } else {
        if (!namesOnly && !Modifier.empty()) s.append(Modifier).append(" "sv);
        s += Name;
        if (!namesOnly) {
            if (!ParamType.empty()) s.append(": "sv).append(ParamType);
            if (!DefaultValue.empty()) s.append(" = "sv).append(DefaultValue);
        }
    }
}

// ---------------------------------------------------------------------------

TParameter* TParameterList::Add(std::unique_ptr<TParameter> Parameter) {
    // The pointer is taken before the move, which leaves the unique_ptr empty.
    TParameter* p = Parameter.get();
    FItems.Append(std::move(Parameter));
    return p;
}

TParameter* TParameterList::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format(mirvane::msg::SListIndexError, Index));
    return FItems[static_cast<size_t>(Index)];
}

void TParameterList::Assign(const TParameterList* Other) {
    // Without this test Clear would destroy the very parameters about to be copied.
    if (Other == this) return;
    Language = Other->Language;
    Clear();
    for (const TParameter* p : Other->FItems) FItems.Append(std::make_unique<TParameter>(*p));
}

void TParameterList::TakeFrom(TParameterList& Other) {
    if (&Other == this) return;
    Language = Other.Language;
    FItems = std::move(Other.FItems);
}

// Only the types decide, not names, modifiers or default values: "const A: Integer" and "var B:
// Integer" are alike. The method list relies on this to recognise an overload it already holds.
int TParameterList::Compare(const TParameterList* Other) const {
    if (Count() != Other->Count()) return Count() - Other->Count();
    for (size_t i = 0; i < FItems.Count(); ++i) {
        int c = FItems[i]->CompareType(Other->FItems[i]);
        if (c != 0) return c;
    }
    return 0;
}

std::string TParameterList::GetText(bool Full) const {
    // Pascal declarations separate parameters with semicolons; name lists, as in a call, use
    // commas in both languages.
    const char* sep = Full && Language != 1 ? "; " : ", ";
    std::string s;
    for (size_t i = 0; i < FItems.Count(); ++i) {
        if (i > 0) s += sep;
        const TParameter& p = *FItems[i];
        if (Language == 1) {
            s += p.GetText(Full ? 0 : dsNamesOnly);
        } else {
            // The Pascal text is put together here and leaves out default values, unlike
            // AppendText.
            if (Full && !p.Modifier.empty()) s += p.Modifier + " ";
            s += p.Name;
            if (Full && !p.ParamType.empty()) s += ": " + p.ParamType;
        }
    }
    return s;
}

TParameter* TParameterList::NewParameter() { return Add(std::make_unique<TParameter>(Language)); }

// Appends to what the list holds, so a caller wanting a fresh list clears it first. The answer
// counts pieces, not parameters: the Pascal text "A, B: Integer; C: string" adds three parameters
// and answers 2.
int TParameterList::ParseText(const std::string& Text) {
    constexpr size_t npos = std::string_view::npos;
    if (Language != 1) {
        return ParsePascalText(Text, [this](std::string_view rest, size_t at) {
            return FindTopLevel(rest, at, Language, [](char c) { return c == ';' || c == '=' || c == ':' || c == ','; });
        });
    }
    int count = 0;
    std::string_view rest = TrimView(Text);
    while (!rest.empty()) {
        // Only the comma is searched here; the "=" of a default value is looked for later, within
        // the single piece.
        const size_t end = FindTopLevel(rest, 0, Language, [](char c) { return c == ','; });
        if (ParseCppParameter(TrimView(rest.substr(0, end)))) ++count;
        // The npos case needs its own branch: npos + 1 wraps to 0, so the rest would be the whole
        // text again and the loop would not end.
        rest = end == npos ? std::string_view{} : TrimView(rest.substr(end + 1));
    }
    return count;
}

int TParameterList::ParseText(const std::string& Text, const std::vector<uint32_t>& TopLevel) {
    // The C++ path has no use for the offsets and scans the text itself.
    if (Language == 1) return ParseText(Text);
    // The separators come in order and each scan starts behind the last
    // one found, so one cursor walks the list once.
    size_t known = 0;
    return ParsePascalText(Text, [&Text, &TopLevel, &known](std::string_view rest, size_t at) {
        // The offsets count from the start of Text, while the parser asks in places of rest. As
        // rest is a view into Text, the distance of the two pointers converts between them. In "
        // A: Integer; B" with offsets 2 and 11, the first rest starts at 1, so the colon is
        // answered as 1 and the semicolon as 10.
        const size_t base = static_cast<size_t>(rest.data() - Text.data());
        while (known < TopLevel.size() && TopLevel[known] < base + at) ++known;
        // A separator behind the end of rest does not belong to it and counts as none.
        if (known == TopLevel.size() || TopLevel[known] >= base + rest.size()) return std::string_view::npos;
        return TopLevel[known] - base;
    });
}

// The pieces are views into the one text: copying "the rest" at every
// separator would make a list of many parameters quadratic. A Pascal text
// is read once: the scan for a group's end notes where the group's first
// "=", its first ":" before that and its "," before both stand. Next(rest,
// at) answers the first top-level separator of rest at or behind at.
template <typename NextSeparator>
int TParameterList::ParsePascalText(const std::string& Text, NextSeparator Next) {
    constexpr size_t npos = std::string_view::npos;
    int count = 0;
    std::string_view rest = TrimView(Text);
    // Kept outside the loop so that the comma vector's storage serves one group after another.
    TPascalGroup group;
    while (!rest.empty()) {
        group.Equals = group.Colon = npos;
        group.Commas.clear();
        size_t end = npos;
        // The step of the loop moves behind the separator just handled, so the next search cannot
        // find it again.
        for (size_t at = 0;; ++at) {
            at = Next(rest, at);
            if (at == npos) break;
            const char c = rest[at];
            if (c == ';') {
                end = at;
                break;
            }
            // Behind the "=" everything belongs to the default value; only the semicolon still
            // matters.
            if (group.Equals != npos) continue;
            // For "const A, B: Integer = 0" this notes the comma at 7, the colon at 10 and the "="
            // at 20. A second colon, or a comma behind the first one, is part of the type and is
            // not recorded.
            if (c == '=') group.Equals = at;
            else if (c == ':') { if (group.Colon == npos) group.Colon = at; }
            else if (group.Colon == npos) group.Commas.push_back(at);
        }
        // The group starts on no blank (rest is trimmed), so its places
        // stay where the scan found them.
        group.Text = TrimView(rest.substr(0, end));
        // A group that names nothing, such as the empty one between two semicolons, is passed over
        // without being counted.
        if (ParsePascalGroup(group) > 0) ++count;
        rest = end == npos ? std::string_view{} : TrimView(rest.substr(end + 1));
    }
    return count;
}

// Adds one parameter for each name of the group and answers how many. All names share the type and
// the default value.
int TParameterList::ParsePascalGroup(const TPascalGroup& Group) {
    constexpr size_t npos = std::string_view::npos;
    std::string_view g = Group.Text;
    std::string_view def;
    std::string_view type;
    // The text is cut from the right: default value first, then type. The places noted further
    // left stay valid that way.
    if (Group.Equals != npos) {
        def = TrimView(g.substr(Group.Equals + 1));
        g = TrimView(g.substr(0, Group.Equals));
    }
    if (Group.Colon != npos) {
        type = TrimView(g.substr(Group.Colon + 1));
        g = TrimView(g.substr(0, Group.Colon));
    }
    if (g.empty()) return 0;
    int added = 0;
    // Declared outside the loop because a modifier holds for the names after it. "const A, B"
    // splits into "const A" and "B", and B gets "const" as well; a later "var C" would change it
    // from C on.
    std::string_view modifier;
    size_t from = 0;
    // One pass more than there are commas: the last takes the piece from behind the last comma to
    // the end, and is the only one when there are no commas.
    for (size_t k = 0; k <= Group.Commas.size(); ++k) {
        const size_t to = k < Group.Commas.size() ? Group.Commas[k] : g.size();
        std::string_view item = TrimView(g.substr(from, to - from));
        from = to + 1;
        if (item.empty()) continue;
        std::string_view name = item;
        // The first blank parts the modifier from the name. An item without a blank is a bare name
        // and leaves the current modifier standing.
        const size_t blank = FindBlank(item);
        if (blank != npos) {
            modifier = TrimView(item.substr(0, blank));
            name = TrimView(item.substr(blank));
        }
        TParameter* p = NewParameter();
        p->Name.assign(name);
        p->Modifier.assign(modifier);
        p->ParamType.assign(type);
        p->DefaultValue.assign(def);
        ++added;
    }
    return added;
}

// Reads one piece already cut at the commas. "const char* p = 0" gives the default "0", the name
// "p" and the type "const char*". Modifier stays empty, since qualifiers remain in the type text.
bool TParameterList::ParseCppParameter(std::string_view Text) {
    std::string_view t = TrimView(Text);
    if (t.empty()) return false;
    std::string_view def;
    if (const size_t equals = FindTopLevel(t, 0, Language, [](char c) { return c == '='; });
        equals != std::string_view::npos) {
        def = TrimView(t.substr(equals + 1));
        t = TrimView(t.substr(0, equals));
    }
    // The name is the run of identifier characters at the end. A text that ends in another
    // character, such as "char*", has no name and becomes the type whole.
    size_t end = t.size();
    while (end > 0 && IsIdentChar(t[end - 1])) --end;
    std::string_view name = t.substr(end);
    std::string_view type = TrimView(t.substr(0, end));
    // A single word such as "int" was taken for the name above, but stands for an unnamed
    // parameter of that type.
    if (type.empty() && !name.empty()) {
        type = name;
        name = {};
    }
    TParameter* p = NewParameter();
    p->Name.assign(name);
    p->ParamType.assign(type);
    p->DefaultValue.assign(def);
    return true;
}

// ---------------------------------------------------------------------------

TMethodDescription::TMethodDescription(TClassDescription* AOwner, uint8_t ALanguage)
    : TCodeObject(ALanguage), Parameters(std::make_unique<TParameterList>(ALanguage)) {
    Valid = 1;
    // Not through the virtual slot: a routine under construction is not yet
    // a routine here, and a routine never has an owner.
    OwnerClass = AOwner;
}

TMethodDescription::~TMethodDescription() = default;

void TMethodDescription::SetOwner(TClassDescription* AOwner) { OwnerClass = AOwner; }

TClassDescription* TMethodDescription::GetOwner() const { return OwnerClass; }

void TMethodDescription::ReadMethodRecord(TStream* Stream) {
    TRecordReader in(Stream);
    ReadMethodRecord(in);
}

// Takes the reader from outside so that a derived record can go on reading from the same one
// behind these fields.
void TMethodDescription::ReadMethodRecord(TRecordReader& In) {
    ReadCodePart(In);
    Kind = In.Byte();
    Visibility = In.Byte();
    Directives = In.Word();
    In.String(ResultType);
    In.String(MessageName);
    int32_t count = In.Count(16);
    // Loading replaces the parameters; it does not add to those already there.
    Parameters->Clear();
    // The record holds no language for the parameters, so they take the method's.
    Parameters->Language = Language;
    for (int32_t i = 0; i < count; ++i) {
        auto p = std::make_unique<TParameter>(Language);
        In.String(p->Name);
        In.String(p->Modifier);
        In.String(p->ParamType);
        In.String(p->DefaultValue);
        Parameters->Add(std::move(p));
    }
}

// The count goes ahead of the parameters, because the reader needs it to know where they end.
void TMethodDescription::WriteMethodRecord(TStream* Stream) const {
    WriteCodePart(Stream);
    WriteByte(Stream, Kind);
    WriteByte(Stream, Visibility);
    WriteWord(Stream, Directives);
    WriteString(Stream, ResultType);
    WriteString(Stream, MessageName);
    WriteInt32(Stream, Parameters->Count());
    for (int i = 0; i < Parameters->Count(); ++i) {
        const TParameter* p = Parameters->Items(i);
        WriteString(Stream, p->Name);
        WriteString(Stream, p->Modifier);
        WriteString(Stream, p->ParamType);
        WriteString(Stream, p->DefaultValue);
    }
}

// Valid is set after the record is read, so a loaded method starts out like a newly made one.
void TMethodDescription::LoadFromStream(TStream* Stream) {
    ReadMethodRecord(Stream);
    Valid = 1;
    Changed(-1);
}

void TMethodDescription::SaveToStream(TStream* Stream) { WriteMethodRecord(Stream); }

std::string TMethodDescription::GetDisplayText(int Style) const {
    std::string s;
    AppendDisplayText(s, Style);
    return s;
}

// Without dsWithParams the text is the bare name. Style is handed on to the parameters, so a
// Pascal function shown with dsWithParams and dsNamesOnly reads "Foo(A; B): Boolean".
void TMethodDescription::AppendDisplayText(std::string& s, int Style) const {
    if ((Style & dsWithParams) == 0) {
        s += Name;
        return;
    }
    const bool pascal = Language != 1;
    if (!pascal && Kind == mkFunction && !ResultType.empty()) s.append(ResultType).append(" ");
    s += Name;
    // Pascal writes no parentheses around an empty list, C++ writes "()".
    const bool parens = !(pascal && Parameters->Count() == 0);
    if (parens) s += '(';
    const std::string_view separator = pascal ? std::string_view("; ") : std::string_view(", ");
    for (int i = 0; i < Parameters->Count(); ++i) {
        if (i > 0) s += separator;
        Parameters->Items(i)->AppendText(s, Style);
    }
    if (parens) s += ')';
    if (pascal && Kind == mkFunction) s.append(std::string_view(": ")).append(ResultType);
}

// Directives come out in a fixed order, whatever order the source had them in. The short form
// keeps the name and the parameter names.
std::string TMethodDescription::GetDeclarationText(int Options) const {
    bool shortForm = (Options & doShort) != 0;
    bool abstract = (Options & doAbstract) != 0;
    auto has = [this](uint16_t bit) { return (Directives & bit) != 0; };
    std::string s;
    if (Language != 1) {
        if (!shortForm) {
            std::string word;
            MethodKindToStr(Kind, word);
            s = word + " ";
        }
        s += Name;
        if (Parameters->Count() > 0) s += "(" + Parameters->GetText(!shortForm) + ")";
        if (!shortForm) {
            if (Kind == mkFunction) s += ": " + ResultType;
            // With doAbstract the method's own binding directives are replaced: "virtual" is
            // written here and "abstract" at the very end, behind the calling convention.
            if (!abstract) {
                if (has(mdVirtual)) s += "; virtual";
                if (has(mdAbstract)) s += "; abstract";
                if (has(mdOverride)) s += "; override";
                if (has(mdDynamic)) s += "; dynamic";
                if (has(mdMessage)) s += "; message " + MessageName;
            } else {
                s += "; virtual";
            }
            // Put in front of the text built so far, because it has to precede the keyword.
            if (has(mdClassMethod)) s = "Class " + s;
            if (has(mdStdcall)) s += "; stdcall";
            if (has(mdSafecall)) s += "; safecall";
            if (has(mdCdecl)) s += "; cdecl";
            if (has(mdPascal)) s += "; pascal";
            if (has(mdRegister)) s += "; register";
            if (has(mdOverload)) s += "; overload";
            if (abstract) s += "; abstract";
        }
        s += ";";
    } else {
        if (!shortForm) {
            if (!ResultType.empty()) s = ResultType + " ";
            if (!abstract) {
                // Goes before the result type, while the calling conventions go behind it. A
                // virtual stdcall method with result int starts "virtual int __stdcall ".
                if (has(mdVirtual)) s = "virtual " + s;
                if (has(mdFastcall)) s += "__fastcall ";
                if (has(mdStdcall)) s += "__stdcall ";
                if (has(mdCdecl)) s += "__cdecl ";
                if (has(mdPascal)) s += "__pascal ";
            } else {
                s = "virtual " + s;
            }
            if (Kind == mkOperator) s += "operator ";
        }
        s += Name + "(" + Parameters->GetText(!shortForm) + ")";
        // "const" belongs before the pure specifier, or the text is no C++.
        if (has(mdConst) && !shortForm) s += " const";
        if (abstract) s += " = 0";
        s += ";";
    }
    return s;
}

// Writes the head of the body, qualified by the owner's name if there is one, and unless
// itHeadOnly is set an empty body with one blank line in it. Binding directives such as virtual
// are left out, as they belong to the declaration.
std::string TMethodDescription::GetImplementationText(int Options) const {
    bool headOnly = (Options & itHeadOnly) != 0;
    auto has = [this](uint16_t bit) { return (Directives & bit) != 0; };
    // Asked through the virtual method, so a global routine answers null and its name stays
    // unqualified.
    const TClassDescription* owner = GetOwner();
    std::string s;
    if (Language != 1) {
        MethodKindToStr(Kind, s);
        if (has(mdClassMethod)) s = "Class " + s;
        s += " ";
        s += owner ? owner->Name + "." + Name : Name;
        if (Parameters->Count() > 0) s += "(" + Parameters->GetText(true) + ")";
        if (Kind == mkFunction) s += ": " + ResultType;
        s += ";";
        // The head ends with a line break even without a body, so a caller can append its own body
        // directly.
        s += kCrLf;
        if (!headOnly) s += std::string("begin") + kCrLf + kCrLf + "end;";
    } else {
        if (!ResultType.empty()) s = ResultType + " ";
        if (has(mdFastcall)) s += "__fastcall ";
        if (has(mdStdcall)) s += "__stdcall ";
        if (has(mdCdecl)) s += "__cdecl ";
        if (has(mdPascal)) s += "__pascal ";
        if (Kind == mkOperator) s += "operator ";
        s += owner ? owner->Name + "::" + Name : Name;
        s += "(" + Parameters->GetText(true) + ")";
        // No semicolon goes before the line break here: in C++ it would turn the head into a mere
        // declaration.
        s += kCrLf;
        if (!headOnly) s += std::string("{") + kCrLf + kCrLf + "}";
    }
    return s;
}

// ---------------------------------------------------------------------------

TProcDescription::TProcDescription(uint8_t ALanguage) : TMethodDescription(nullptr, ALanguage) {}

TProcDescription::~TProcDescription() = default;

// The argument is ignored on purpose, so code that handles methods in general cannot give a
// routine an owner.
void TProcDescription::SetOwner(TClassDescription*) { OwnerClass = nullptr; }

TClassDescription* TProcDescription::GetOwner() const { return nullptr; }

// The holding list may have the routine in an index by file, so it has to make the change itself.
// A routine in no list just stores the name.
void TProcDescription::SetFileName(const std::string& Value) {
    if (RoutineList) RoutineList->ChangeFileName(this, Value);
    else if (Value != FFileName.str()) FFileName = mirvane::model::SharedString(Value);
}

// One reader serves the method record and the file name behind it, so the base version is not
// called. The routine list sets RoutineList only after this call, so during its load the name is
// stored directly.
void TProcDescription::LoadFromStream(TStream* Stream) {
    TRecordReader in(Stream);
    ReadMethodRecord(in);
    SetFileName(in.String());
    Valid = 1;
    Changed(-1);
}

// The file name must stay last, where LoadFromStream expects it.
void TProcDescription::SaveToStream(TStream* Stream) {
    WriteMethodRecord(Stream);
    WriteString(Stream, FFileName.str());
}
