/*
 * Reads C++ text into the class list in one pass, without building a syntax tree. A file parser
 * owns the tokenizer and the parse state; class-body parsers started by ParseClassHead borrow
 * both, so they move one cursor, share one type budget and count one nesting depth. Parse calls
 * ParseToken and then steps once. ScanDeclaration splits a declaration for members and global
 * routines alike, while its callers decide what to store. A class head marks the members its entry
 * already has stale before the new body is read.
 */
#include "core/source/CPPParser.h"

#include <algorithm>
#include <array>
#include <climits>
#include <unordered_map>
#include <vector>

#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/MethodDescription.h"
#include "core/model/MethodDescriptionList.h"
#include "core/source/CPPClassParser.h"
#include "core/util/TextScan.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

namespace {

constexpr int32_t kClass = CPPKeyword("class");
constexpr int32_t kStruct = CPPKeyword("struct");
constexpr int32_t kUnion = CPPKeyword("union");
constexpr int32_t kEnum = CPPKeyword("enum");
constexpr int32_t kExtern = CPPKeyword("extern");
constexpr int32_t kNamespace = CPPKeyword("namespace");
constexpr int32_t kTemplate = CPPKeyword("template");
constexpr int32_t kTypedef = CPPKeyword("typedef");
constexpr int32_t kOperator = CPPKeyword("operator");
constexpr int32_t kConst = CPPKeyword("const");
constexpr int32_t kPrivate = CPPKeyword("private");
constexpr int32_t kProtected = CPPKeyword("protected");
constexpr int32_t kPublic = CPPKeyword("public");
constexpr int32_t kInclude = CPPDirective("include");
constexpr int32_t kRBrace = CPPSymbol("}");
constexpr int32_t kLBrace = CPPSymbol("{");
// An empty pair is one token with a kind of its own, so a test for "{" alone misses an empty body.
constexpr int32_t kBraces = CPPSymbol("{}");
constexpr int32_t kLess = CPPSymbol("<");
constexpr int32_t kGreater = CPPSymbol(">");
constexpr int32_t kShiftRight = CPPSymbol(">>");
constexpr int32_t kLParen = CPPSymbol("(");
constexpr int32_t kRParen = CPPSymbol(")");
constexpr int32_t kParens = CPPSymbol("()");
constexpr int32_t kLBracket = CPPSymbol("[");
constexpr int32_t kRBracket = CPPSymbol("]");
constexpr int32_t kBrackets = CPPSymbol("[]");
constexpr int32_t kSemicolon = CPPSymbol(";");
constexpr int32_t kComma = CPPSymbol(",");
constexpr int32_t kColon = CPPSymbol(":");
constexpr int32_t kScope = CPPSymbol("::");
constexpr int32_t kAssign = CPPSymbol("=");
constexpr int32_t kTilde = CPPSymbol("~");

// The closing partner of a group's opening kind, 0 for any other kind.
constexpr int32_t PartnerOf(int32_t Open) {
    switch (Open) {
    case kLBrace: return kRBrace;
    case kLess: return kGreater;
    case kLParen: return kRParen;
    case kLBracket: return kRBracket;
    default: return 0;
    }
}

using mirvane::text::IsIdentChar;

// Two words that a comment (or a directive line) separated must not run
// together in a collected text.
bool GluesWords(const std::string& Text, std::string_view Next) {
    return !Text.empty() && !Next.empty() && IsIdentChar(static_cast<unsigned char>(Text.back())) &&
           IsIdentChar(static_cast<unsigned char>(Next.front()));
}

// The framework macros stepped over with their argument lists, sorted for
// an exact binary search.
constexpr std::array<std::string_view, 72> kKnownMacros = [] {
    // The size must match the names: one too many does not compile, and unfilled slots would
    // become empty names. The order here is free, as the sort below runs at compile time.
    std::array<std::string_view, 72> names{
        "BEGIN_MESSAGE_MAP", "MESSAGE_HANDLER", "END_MESSAGE_MAP", "VCL_MESSAGE_HANDLER", "USEDATAMODULE",
        "USEDATAMODULENS", "USEFORM", "USEFORMNS", "USEUNIT", "USEOBJ", "USERC", "USEASM", "USEDEF", "USERES",
        "USETLB", "USELIB", "USEFILE", "USEPACKAGE", "DECLARE_DINTERFACE_TYPE", "DECLARE_DYNAMIC",
        "DECLARE_MESSAGE_MAP", "DECLARE_INTERFACE_MAP", "DECLARE_CONNECTION_MAP", "DECLARE_DYNCREATE",
        "DECLARE_SERIAL", "DECLARE_EVENT_MAP", "DECLARE_OLECREATE_EX", "DECLARE_OLECTLTYPE",
        "DECLARE_PROPPAGEIDS", "DECLARE_OLECREATE", "DECLARE_OLETYPELIB", "DECLARE_PARSE_MAP",
        "DECLARE_DISPATCH_MAP", "DECLARE_OLECMD_MAP", "DECLARE_EVENTSINK_MAP", "BEGIN_COM_MAP", "END_COM_MAP",
        "BEGIN_INTERFACE_PART", "INIT_INTERFACE_PART", "STDMETHOD", "STDMETHOD_", "END_INTERFACE_PART",
        "BEGIN_INTERFACE", "DEFINE_BOLEGUID", "END_INTERFACE", "COM_INTERFACE_ENTRY", "BEGIN_MSG_MAP",
        "END_MSG_MAP", "COM_INTERFACE_ENTRY_IID", "THREAD_LOCAL", "EXTERN_THREAD_LOCAL",
        "BEGIN_CONNECTION_PART", "CONNECTION_IID", "END_CONNECTION_PART", "_ATL_DEBUG_ADDREF_RELEASE_IMPL",
        "DECLARE_DIAG_GROUP", "DECLARE_HANDLE", "DECLARE_HANDLE32", "DECLARE_MAPI_INTERFACE_PTR",
        "DECLARE_OPAQUE32", "DECLARE_RESPONSE_TABLE", "DEFINE_AVIGUID", "DEFINE_OLEGUID", "DEFINE_DAOGUID",
        "DEFINE_EXCHEXTGUID", "DEFINE_EXCHFORMGUID", "DEFINE_GUID", "DEFINE_OID_1", "DEFINE_OID_2",
        "DEFINE_OID_3", "DEFINE_SHLGUID", "WIN_TYPES"};
    std::sort(names.begin(), names.end());
    return names;
}();
static_assert(std::adjacent_find(kKnownMacros.begin(), kKnownMacros.end()) == kKnownMacros.end(),
              "a known macro is listed twice");

}  // namespace

namespace mirvane::cppparse {

// What one file's parse shares between the file parser and the class-body
// parsers it starts.
class TParseState {
public:
    // Sixteen bytes of type text per byte of source, plus 1 MiB so that small texts are not held
    // short: 1000 bytes of source allow 16000 + 1048576 = 1064576. The sum is 64-bit because 16
    // times a large length does not fit in 32.
    explicit TParseState(int64_t TextLength)
        : TypeBudget(16 * TextLength + (int64_t{1} << 20)) {}

    // A class head registered Class: the first time in this parse all its
    // methods and fields become stale; later heads only make stale what the
    // bodies of this parse found since, which is the same, so a file of
    // many heads of one big class stays linear.
    void MarkMembersStale(TClassDescription* Class) {
        auto [it, first] = FClasses.try_emplace(Class);
        if (first) {
            Class->Methods->SetValidAll(0);
            Class->Fields->SetValidAll(0);
            return;
        }
        for (TCodeObject* m : it->second) m->SetValid(0);
        it->second.clear();
    }
    // Uses find, not operator[]: an entry made here would make the class's first head look like a
    // later one, and its old members would keep their valid mark.
    void Touch(TClassDescription* Class, TCodeObject* Member) {
        auto it = FClasses.find(Class);
        if (it != FClasses.end()) it->second.push_back(Member);
    }

    int Depth = 0;  // class bodies being read
    // Bytes of type text that declarator lists may still copy into fields:
    // every declarator of a list gets its own copy of the list's type, so
    // without a bound a long type before many declarators costs memory
    // quadratic in the text.
    int64_t TypeBudget;

private:
    std::unordered_map<TClassDescription*, std::vector<TCodeObject*>> FClasses;
};

namespace {
// Counts a body for as long as the guard lives, so that Depth drops again however the scope is
// left. A copy would count down twice, hence the deleted copying.
class TDepthGuard {
public:
    explicit TDepthGuard(TParseState* AState) : FState(AState) { ++FState->Depth; }
    ~TDepthGuard() { --FState->Depth; }
    TDepthGuard(const TDepthGuard&) = delete;
    TDepthGuard& operator=(const TDepthGuard&) = delete;

private:
    TParseState* FState;
};
}  // namespace

}  // namespace mirvane::cppparse

using mirvane::cppparse::TParseState;

// ------------------------------------------------------------ TCPPBaseParser

TCPPBaseParser::TCPPBaseParser(TCPPBaseParser* Parent) {
    // A parser with a parent works on the parent's tokenizer and state, so the parent must outlive
    // it and finds the cursor where the child left it. A parser's own state starts with length 0,
    // as the text is not known yet; SetSource sets the real budget.
    if (Parent) {
        FTokenizer = Parent->FTokenizer;
        FState = Parent->FState;
    } else {
        FOwnTokenizer = std::make_unique<TCPPTokenizer>();
        FTokenizer = FOwnTokenizer.get();
        FOwnState = std::make_unique<TParseState>(0);
        FState = FOwnState.get();
    }
}

TCPPBaseParser::~TCPPBaseParser() = default;

// The step after ParseToken is taken even when that token set Terminated, which is why a class
// body ends one past its "}". A ParseToken that stops behind its last token would lose the one it
// stands on.
void TCPPBaseParser::Parse() {
    while (!Terminated && FTokenizer->CurrentKind() != tkEnd) {
        ParseToken();
        FTokenizer->Next();
    }
}

// Tells whether comments were stepped over: a plain step raises Index by one, so 5 to 6 gives
// false and 5 to 8 true.
bool TCPPBaseParser::Advance() {
    const int32_t before = FTokenizer->Index;
    FTokenizer->NextOverComments();
    return FTokenizer->Index > before + 1;
}

bool TCPPBaseParser::AdvanceSeparating() {
    if (!Advance()) return false;
    const std::string_view next = CurrentView();
    return !next.empty() && IsIdentChar(static_cast<unsigned char>(next.front()));
}

TCPPCursor TCPPBaseParser::SaveCursor() const {
    return {FTokenizer->Index, FTokenizer->LastVisited, FTokenizer->Line, FTokenizer->Forward};
}

// All four values go back together. With Index alone, Line would still belong to the later token
// and the recorded positions would be wrong.
void TCPPBaseParser::RestoreCursor(const TCPPCursor& Cursor) {
    FTokenizer->Index = Cursor.Index;
    FTokenizer->LastVisited = Cursor.LastVisited;
    FTokenizer->Line = Cursor.Line;
    FTokenizer->Forward = Cursor.Forward;
}

// Expects the cursor on the opening token and ends on its partner, appending what lies between
// without the outer pair: "(A, (B))" gives "A, (B)" as depth goes 1, 2, 1, 0. False means that the
// text ran out, or that Open opens no group, in which case the cursor has not moved. A null Text
// makes it skip.
bool TCPPBaseParser::CollectBalanced(int32_t Open, std::string* Text) {
    const int32_t close = PartnerOf(Open);
    if (close == 0) return false;
    TCPPTokenizer& t = *FTokenizer;
    int32_t depth = 1;
    bool blank = false;
    for (;;) {
        const bool comment = Advance();
        const int32_t kind = t.CurrentKind();
        if (kind == tkEnd) return false;
        if (kind == Open) {
            ++depth;
        } else if (kind == close) {
            if (--depth == 0) return true;
        }
        if (!Text) continue;
        if (kind == tkBlanks || kind == tkLineBreak) {
            if (!blank) *Text += ' ';
            blank = true;
            continue;
        }
        const std::string_view text = CurrentView();
        if (comment && !blank && GluesWords(*Text, text)) *Text += ' ';
        Text->append(text);
        blank = false;
    }
}

bool TCPPBaseParser::ReadBalanced(int32_t Open, std::string& Text, bool Collect) {
    if (PartnerOf(Open) == 0) return false;
    Text.clear();
    return CollectBalanced(Open, Collect ? &Text : nullptr);
}

bool TCPPBaseParser::SkipBalanced(int32_t Open) { return CollectBalanced(Open, nullptr); }

// The token under the cursor counts too, so a wanted kind there returns without a step. Braces,
// parentheses and square brackets are passed whole, so with ";" wanted, "union U { int A; } V;"
// ends at the last ";". A wanted opening kind is returned before its group is skipped, a wanted
// closing kind when the skip ends on it. The end of the text gives cppUnknown.
int32_t TCPPBaseParser::SkipToOneOf(const TKindSet& Kinds) {
    TCPPTokenizer& t = *FTokenizer;
    for (;;) {
        const int32_t kind = t.CurrentKind();
        if (kind == tkEnd) return cppUnknown;
        if (Kinds.Contains(kind)) return kind;
        if (kind == kLBrace || kind == kLParen || kind == kLBracket) {
            if (!SkipBalanced(kind)) continue;  // at the end now
            if (Kinds.Contains(PartnerOf(kind))) return PartnerOf(kind);
        }
        t.Next();
    }
}

// Takes the current token as the first of the text and leaves the cursor on Stop, which is not
// taken. Groups in braces, parentheses or square brackets are collected whole, so a Stop inside
// one does not end the reading.
void TCPPBaseParser::ReadUntil(int32_t Stop, std::string& Text) {
    TCPPTokenizer& t = *FTokenizer;
    Text.clear();
    bool blank = false;
    bool comment = false;
    for (;;) {
        const int32_t kind = t.CurrentKind();
        if (kind == tkEnd || kind == Stop) return;
        if (kind == tkBlanks || kind == tkLineBreak) {
            if (!blank) Text += ' ';
            blank = true;
        } else {
            const std::string_view text = CurrentView();
            if (comment && !blank && GluesWords(Text, text)) Text += ' ';
            Text.append(text);
            blank = false;
            if (kind == kLBrace || kind == kLParen || kind == kLBracket) {
                if (!CollectBalanced(kind, &Text)) return;  // ran to the end
                Text.append(CurrentView());
            }
        }
        comment = Advance();
    }
}

// Goes token by token with StepForward, because the line break that ends the directive has to be
// seen. The cursor stays on that break, or on a line comment, which ends the line as well. A break
// behind a backslash is passed, so a macro definition written over two lines ends at the second
// break.
void TCPPBaseParser::SkipDirectiveLine() {
    TCPPTokenizer& t = *FTokenizer;
    bool afterBackslash = false;
    while (t.Index < t.LastIndex()) {
        t.StepForward();
        const int32_t kind = t.CurrentKind();
        if (kind == tkEnd || kind == cppLineComment) return;
        if (kind == tkLineBreak) {
            if (!afterBackslash) return;
            afterBackslash = false;
        } else if (kind != tkBlanks) {
            afterBackslash = kind == cppOther && CurrentView() == "\\";
        }
    }
}

bool TCPPBaseParser::IsKnownMacro() {
    if (FTokenizer->CurrentKind() != cppIdentifier) return false;
    return std::binary_search(kKnownMacros.begin(), kKnownMacros.end(), CurrentView());
}

// A macro may have several argument lists: "STDMETHOD_(ULONG, AddRef)(THIS);" is passed up to the
// second ")". The token behind the last list is given back, since it can begin the next
// declaration when no ";" follows.
void TCPPBaseParser::SkipMacroCall() {
    TCPPTokenizer& t = *FTokenizer;
    for (;;) {
        const TCPPCursor before = SaveCursor();
        t.Next();
        const int32_t kind = t.CurrentKind();
        if (kind == kLParen) {
            SkipBalanced(kLParen);
        } else if (kind != kParens) {
            RestoreCursor(before);
            return;
        }
    }
}

void TCPPBaseParser::ApplyModifiers(TMethodDescription* Routine, const TKindSet& Kinds) {
    ApplyModifiers(Routine->Directives, Kinds);
}

// Bits are added and none cleared, so the caller starts from zero. Kinds without an entry in the
// table change nothing.
void TCPPBaseParser::ApplyModifiers(uint16_t& Directives, const TKindSet& Kinds) {
    static constexpr struct {
        int32_t Kind;
        uint16_t Bit;
    } kBits[] = {
        {CPPKeyword("__cdecl"), mdCdecl},     {CPPKeyword("__fastcall"), mdFastcall},
        {CPPKeyword("__pascal"), mdPascal},   {CPPKeyword("__stdcall"), mdStdcall},
        {CPPKeyword("virtual"), mdVirtual},   {CPPKeyword("inline"), mdInline},
    };
    for (const auto& b : kBits)
        if (Kinds.Contains(b.Kind)) Directives |= b.Bit;
}

// ----------------------------------------------------- TCPPClassFinderParser

TCPPClassFinderParser::TCPPClassFinderParser(TCPPBaseParser* Parent, const std::string& AFileName,
                                             TClasslist* AClassList)
    : TCPPBaseParser(Parent), FileName(AFileName), ClassList(AClassList) {}

TCPPClassFinderParser::~TCPPClassFinderParser() = default;

// Keeps the text between "<" and ">", such as "class T, int N", for a class head that follows
// directly. The ParseToken methods drop the flag at any other token.
void TCPPClassFinderParser::ParseTemplate() {
    FTokenizer->Next();
    if (FTokenizer->CurrentKind() != kLess) return;
    ReadBalanced(kLess, TemplateArgs, true);
    TemplatePending = true;
}

// Returns a class only when its body was read, and then the cursor is one token past the "}". Null
// has several meanings: a forward declaration or a head without a name, where nothing is
// registered; a body nested too deep; or an empty "{}", where the class is registered all the
// same.
TClassDescription* TCPPClassFinderParser::ParseClassHead(TClassDescription* OuterClass, uint8_t Kind) {
    TCPPTokenizer& t = *FTokenizer;
    t.Next();
    t.CurrentKind();
    const int32_t startPos = t.CurrentStart();
    const int32_t startLine = t.Line;

    // The head: the last identifier before the body or base list is the
    // name, so export macros and __declspec(...) in front do not count.
    std::string_view name;
    int32_t kind;
    for (;;) {
        kind = t.CurrentKind();
        if (kind == tkEnd || kind == kLBrace || kind == kBraces || kind == kColon || kind == kSemicolon ||
            kind == kAssign)
            break;
        // Arguments are passed as a group so that the names in them do not count: "class
        // TList<TItem> {" stays TList.
        if (kind == cppIdentifier)
            name = CurrentView();
        else if (kind == kLess || kind == kLParen)
            SkipBalanced(kind);
        t.Next();
    }
    if (kind == kSemicolon || kind == kAssign || kind == tkEnd || name.empty()) return nullptr;

    TClassAncestorList bases(lgCpp);
    if (kind == kColon) {
        // A struct's bases are public unless said otherwise, a class's
        // private. Template arguments of a base are passed whole, so
        // "TBase<TItem>" names TBase.
        const uint8_t defaultVisibility = Kind == ckStruct ? vsPublic : vsPrivate;
        // Applies to one base and is reset at the comma: in "class A : public B, C", C is private
        // again.
        uint8_t visibility = defaultVisibility;
        std::string_view pending;
        int32_t angles = 0;
        t.Next();
        for (;;) {
            kind = t.CurrentKind();
            if (kind == tkEnd || kind == kLBrace || kind == kBraces) break;
            // Inside template arguments commas and names are not looked at. For "TMap<int,
            // TList<int>>" angles goes 1, 2 and then 0 at ">>"; the floor of 0 keeps a ">>" at
            // depth 1 from making it negative.
            if (angles > 0) {
                if (kind == kLess)
                    ++angles;
                else if (kind == kGreater)
                    --angles;
                else if (kind == kShiftRight)
                    angles = std::max(0, angles - 2);
            } else if (kind == cppIdentifier) {
                pending = CurrentView();
            } else if (kind == kScope) {
                // Drops the qualifier, so "Ns::TBase" is stored as TBase.
                pending = {};
            } else if (kind == kPrivate) {
                visibility = vsPrivate;
            } else if (kind == kProtected) {
                visibility = vsProtected;
            } else if (kind == kPublic) {
                visibility = vsPublic;
            } else if (kind == kComma) {
                if (!pending.empty()) bases.Add(visibility, std::string(pending));
                pending = {};
                visibility = defaultVisibility;
            } else if (kind == kLess) {
                angles = 1;
            }
            t.Next();
        }
        if (!pending.empty()) bases.Add(visibility, std::string(pending));
    }
    if (kind != kLBrace && kind != kBraces) return nullptr;

    if (FState->Depth >= mirvane::model::kMaxNesting) {
        // Too deep to register: passed as a block; the caller's Next steps
        // behind its "}".
        if (kind == kLBrace) SkipBalanced(kLBrace);
        return nullptr;
    }

    TCommonClassList* list = OuterClass ? OuterClass->GetNestedClasses() : static_cast<TCommonClassList*>(ClassList);
    TClassDescription* cls = list->AddClass(std::string(name), lgCpp);
    // Has to come before the body is read; afterwards it would mark the members just found.
    FState->MarkMembersStale(cls);
    if (RecordPositions) {
        if (!cls->PositionInfo) {
            cls->PositionInfo = std::make_unique<TPositionInfo>();
        } else {
            // Markers too: a message map that is gone must not leave its
            // old range for code insertion.
            cls->PositionInfo->Reset();
            for (const char* marker : TPositionInfo::MarkerNames()) cls->PositionInfo->SetMarker(marker, {});
        }
    }
    cls->Ancestors->Assign(&bases);
    // Clearing TemplateArgs keeps a class that is no longer a template from showing its old
    // arguments.
    if (Kind == ckStruct) {
        cls->Kind = ckStruct;
        cls->TemplateArgs.clear();
    } else if (TemplatePending) {
        cls->Kind = ckTemplate;
        cls->TemplateArgs = TemplateArgs;
    } else {
        cls->Kind = ckClass;
        cls->TemplateArgs.clear();
    }
    cls->SetFileName(FileName);
    // The end is provisional: it is the body's opening brace until the class parser's ParseToken
    // meets the "}". For "{}" or a body that breaks off it stays.
    cls->SetPositions(startPos, startLine, t.CurrentStart(), t.Line);
    if (kind == kBraces) return nullptr;

    // The body parser must start behind the "{"; given the brace itself it would skip the whole
    // body as a block.
    t.Next();
    auto body = std::make_unique<TCPPClassParser>(this, FileName, ClassList, cls);
    body->RecordPositions = RecordPositions;
    mirvane::cppparse::TDepthGuard depth(FState);
    body->Parse();
    return cls;
}

// Splits a declaration into type, name and parameter or array text. As a rule it ends on the last
// token it took: the ")" or "()" of a function, or the ";" behind a variable. At the end of the
// text D keeps what was found so far. "char* Name[8];" in a class gives type "char*", name "Name"
// and suffix "[8]". Texts can begin with a blank, so callers trim them.
void TCPPClassFinderParser::ScanDeclaration(TCPPDeclaration& D, bool Member) {
    TCPPTokenizer& t = *FTokenizer;
    D = TCPPDeclaration{};
    t.CurrentKind();
    D.StartPos = t.CurrentStart();
    D.StartLine = t.Line;
    bool separator = false;
    // Members: "{" groups taken into the type text, and the cursor on the
    // last token taken, for a "}" that ends the body (below).
    int32_t braces = 0;
    TCPPCursor lastTaken = SaveCursor();
    auto holdToType = [&D] {
        D.TypeText += D.Name;
        D.Name.clear();
    };
    auto appendToType = [&D, &separator](std::string_view Text) {
        if (separator) D.TypeText += ' ';
        D.TypeText.append(Text);
    };
    for (;;) {
        const int32_t kind = t.CurrentKind();
        if (kind == tkEnd) return;
        if (kind == tkBlanks || kind == tkLineBreak) {
            separator = true;
            AdvanceSeparating();
            continue;
        }
        if (Member && kind == kRBrace && braces == 0) {
            // A member without its ";" (a macro call, say) must not swallow
            // the body's "}": the scan ends on the token before it.
            RestoreCursor(lastTaken);
            return;
        }
        if (Member && kind == kLBrace) ++braces;
        if (Member && kind == kRBrace) --braces;
        const std::string_view text = CurrentView();
        bool done = false;
        bool keepSeparator = false;
        if (CPPDirectiveKinds.Contains(kind)) {
            SkipDirectiveLine();
            keepSeparator = true;  // the line break that ends it
        } else if (CPPModifierKinds.Contains(kind)) {
            D.Modifiers.Include(kind);
        } else if (CPPTypeKinds.Contains(kind)) {
            holdToType();
            appendToType(text);
        } else {
            switch (kind) {
            case cppIdentifier:
                // Two identifiers in a row: the earlier one belonged to the type. In "TFoo Bar",
                // TFoo is held first and moves over when Bar comes.
                D.TypeText += D.Name;
                D.Name.assign(separator ? " " : "");
                D.Name.append(text);
                break;
            case kOperator: {
                D.TypeText += D.Name;
                t.Next();
                // The first token is taken whatever it is, so "operator()(int I)" gets the name
                // "()" and the next "(" opens the parameters. The name does not include the word
                // "operator".
                D.Name.assign(CurrentView());
                t.Next();
                for (int32_t k = t.CurrentKind(); k != kLParen && k != kParens && k != kSemicolon && k != tkEnd;
                     k = t.CurrentKind()) {
                    D.Name.append(CurrentView());
                    t.Next();
                }
                if (t.CurrentKind() == kLParen) ReadBalanced(kLParen, D.ParamText, true);
                D.IsFunction = true;
                D.IsOperator = true;
                done = true;
                break;
            }
            case kLess: {
                // The template name moves first, so that "TList<int> Items" builds "TList",
                // "TList<" and then "TList<int>". Without a closing ">" none is added.
                holdToType();
                appendToType("<");
                std::string inner;
                if (ReadBalanced(kLess, inner, true)) {
                    D.TypeText += inner;
                    D.TypeText += '>';
                }
                break;
            }
            case kLParen:
                ReadBalanced(kLParen, D.ParamText, true);
                D.IsFunction = true;
                done = true;
                break;
            case kParens:
                D.IsFunction = true;
                done = true;
                break;
            case kSemicolon:
                done = true;
                break;
            case kComma: {
                std::string rest;
                ReadUntil(kSemicolon, rest);
                D.Name += rest;
                D.IsList = true;
                done = true;
                break;
            }
            case kBrackets:
                if (Member) {
                    D.ArraySuffix += "[]";
                } else {
                    SkipToOneOf({kLBrace, kBraces, kSemicolon});
                    done = true;
                }
                break;
            case kLBracket:
                if (Member) {
                    D.ArraySuffix += '[';
                    CollectBalanced(kLBracket, &D.ArraySuffix);
                    D.ArraySuffix += ']';
                } else {
                    SkipBalanced(kLBracket);
                    SkipToOneOf({kLBrace, kBraces, kSemicolon});
                    done = true;
                }
                break;
            case kTilde:
                if (Member) {
                    D.Tilde = true;
                } else {
                    holdToType();
                    appendToType(text);
                }
                break;
            case kLBrace:
            case kBraces:
                if (!Member) {
                    // A block at file level ends the declaration. In a class the braces join the
                    // type text instead, and their count keeps the scan from taking their "}" for
                    // the end of the body.
                    if (kind == kLBrace) SkipBalanced(kLBrace);
                    done = true;
                    break;
                }
                [[fallthrough]];
            default:
                holdToType();
                appendToType(text);
                break;
            }
        }
        if (done) return;
        lastTaken = SaveCursor();
        separator = AdvanceSeparating() || keepSeparator;
    }
}

// Gives each named declarator a field with its own marks. Type "char*" with "A, *B, C" makes A a
// "char*", then the type is cut to "char", so B becomes "char *" and C "char". The fields share
// one position range, that of the whole declaration.
void TCPPClassFinderParser::AddDeclaratorFields(TClassDescription* Class, const std::string& Declarators,
                                                const std::string& TypeText, uint8_t Visibility, int32_t StartPos,
                                                int32_t StartLine, int32_t EndPos, int32_t EndLine) {
    // TFieldDescriptionList::AddCppFields, with each field noted for the
    // next head of the class, declarators without a name left out and the
    // type copies bounded.
    std::string type = TypeText;
    bool typeCut = false;
    const size_t n = Declarators.size();
    size_t pos = 0;
    while (pos < n) {
        const size_t comma = Declarators.find(',', pos);
        const size_t end = comma == std::string::npos ? n : comma;
        const std::string item = Trim(Declarators.substr(pos, end - pos));
        pos = comma == std::string::npos ? n : comma + 1;
        if (item.empty()) continue;
        size_t p = 0;
        while (p < item.size() && !IsIdentChar(static_cast<unsigned char>(item[p]))) ++p;
        const std::string name = Trim(item.substr(p));
        if (!name.empty()) {
            const std::string prefix = Trim(item.substr(0, p));
            // Past the budget a field keeps only its declarator's marks.
            const bool copyType = FState->TypeBudget >= static_cast<int64_t>(type.size());
            if (copyType) FState->TypeBudget -= static_cast<int64_t>(type.size());
            TFieldDescription* f =
                Class->Fields->AddField(name, lgCpp, Visibility, (copyType ? type : std::string()) + " " + prefix);
            f->SetPositions(StartPos, StartLine, EndPos, EndLine);
            f->IsProperty = 0;
            f->PropertyInfo.reset();
            Touch(Class, f);
        }
        if (!typeCut && pos < n) {
            // Pointer and reference marks written with the type belong to
            // the first declarator only.
            typeCut = true;
            size_t e = type.size();
            while (e > 0 && (type[e - 1] == ' ' || type[e - 1] == '&' || type[e - 1] == '*')) --e;
            if (e > 0) type = Trim(type.substr(0, e));
        }
    }
}

void TCPPClassFinderParser::Touch(TClassDescription* Class, TCodeObject* Member) { FState->Touch(Class, Member); }

TMethodDescription* TCPPClassFinderParser::AddMethod(TMethodDescriptionList* List, const std::string& Name,
                                                    TParameterList&& Params, uint8_t Kind, uint8_t Visibility,
                                                    const std::string& ResultType) {
    return List->AddMethod(Name, std::move(Params), Kind, Visibility, ResultType);
}

void TCPPClassFinderParser::ParseParameterText(const std::string& Text, TParameterList& Params) {
    Params.ParseText(Text);
}

// ------------------------------------------------------------ TCPPFileParser

TCPPFileParser::TCPPFileParser(const std::string& AFileName, TCustomMemoryStream* Stream, TClasslist* AClassList)
    : TCPPClassFinderParser(nullptr, AFileName, AClassList), Includes(std::make_unique<TStringList>()) {
    // In the VCL, duplicates are ignored only in a sorted list, so both settings are needed to
    // hold a name once.
    Includes->SetSorted(true);
    Includes->SetDuplicates(dupIgnore);
    const char* memory = Stream ? static_cast<const char*>(Stream->Memory()) : nullptr;
    const int64_t size = Stream ? Stream->Size() : 0;
    // Memory with its own NUL is handed on without a copy made here, so it has to stay valid while
    // the parser is used; the length then counts the NUL. A missing or empty stream leads to the
    // empty FTextCopy.
    if (memory && size > 0 && memory[size - 1] == '\0') {
        SetSource(memory, size);
    } else {
        // The tokenizer reads up to a NUL: a text without one is copied.
        if (memory && size > 0) FTextCopy.assign(memory, static_cast<size_t>(size));
        SetSource(FTextCopy.c_str(), static_cast<int64_t>(FTextCopy.size()));
    }
}

// Makes no test for a NUL, so the caller has to supply one behind Text. A null Text is read as an
// empty one.
TCPPFileParser::TCPPFileParser(const std::string& AFileName, const char* Text, int32_t Length,
                               TClasslist* AClassList)
    : TCPPClassFinderParser(nullptr, AFileName, AClassList), Includes(std::make_unique<TStringList>()) {
    Includes->SetSorted(true);
    Includes->SetDuplicates(dupIgnore);
    if (Text)
        SetSource(Text, Length);
    else
        SetSource(FTextCopy.c_str(), 0);
}

TCPPFileParser::~TCPPFileParser() = default;

void TCPPFileParser::SetSource(const char* Text, int64_t Length) {
    // The tokenizer is given a 32-bit length, so a longer text is cut at INT32_MAX instead of
    // wrapping to a negative length.
    const int32_t length = static_cast<int32_t>(std::min<int64_t>(Length, INT32_MAX));
    FTokenizer->SetText(Text, length);
    // The state was made before the length was known, so the budget is set here by the formula of
    // its constructor.
    FState->TypeBudget = 16 * static_cast<int64_t>(length) + (int64_t{1} << 20);
}

void TCPPFileParser::Parse() {
    FIncludeNames.clear();
    TCPPBaseParser::Parse();
    // Sorted first, so that each name goes behind the last in the list.
    std::stable_sort(FIncludeNames.begin(), FIncludeNames.end(),
                     [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
    for (const std::string& name : FIncludeNames) Includes->Add(name);
    FIncludeNames.clear();
}

void TCPPFileParser::ParseToken() {
    TCPPTokenizer& t = *FTokenizer;
    const int32_t kind = t.CurrentKind();
    if (kind != kClass) TemplatePending = false;
    // The flag lives from extern "C" to a "{" directly behind it. That brace is then passed alone,
    // so the declarations inside are read at file level, and the "}" case ignores the closing one.
    if (kind != kLBrace) ExternPending = false;
    if (CPPDirectiveKinds.Contains(kind) && kind != kInclude) {
        SkipDirectiveLine();
        return;
    }
    switch (kind) {
    case kUnion:
    case kEnum:
        SkipToOneOf({kSemicolon});
        return;
    case kClass:
    case kStruct:
        ParseClassHead(nullptr, kind == kClass ? ckClass : ckStruct);
        TemplatePending = false;
        return;
    case kExtern: {
        ExternPending = true;
        const TCPPCursor before = SaveCursor();
        t.Next();
        // Without a string, as in "extern int X;", the token read ahead is given back, to be
        // parsed as the start of a declaration.
        if (t.CurrentKind() != cppString) RestoreCursor(before);
        return;
    }
    case kNamespace:
        // A "{" behind the name is passed by Parse's Next, so the contents
        // are read at file level.
        t.Next();
        if (t.CurrentKind() == cppIdentifier) t.Next();
        return;
    case kTemplate:
        ParseTemplate();
        return;
    // Only the word is passed, so in "typedef struct TPoint { int X; } P;" the struct behind it is
    // still registered.
    case kTypedef:
    case kSemicolon:
    case cppString:
    case kBraces:
    case kRBrace:
        return;
    case kInclude: {
        t.Next();
        const int32_t next = t.CurrentKind();
        if (next == cppString) {
            const std::string_view text = CurrentView();
            // Takes off the quotes: the 5 characters of "a.h" with them leave 3. An empty "" has
            // size 2 and is left out.
            if (text.size() > 2) FIncludeNames.emplace_back(text.substr(1, text.size() - 2));
        } else if (next == kLess) {
            SkipBalanced(kLess);
        }
        return;
    }
    case kLBrace:
        if (!ExternPending) SkipBalanced(kLBrace);
        return;
    case kLParen:
        SkipBalanced(kLParen);
        return;
    default:
        if (IsKnownMacro())
            SkipMacroCall();
        else if (kind == cppIdentifier || CPPModifierKinds.Contains(kind) || CPPTypeKinds.Contains(kind))
            ParseGlobalDeclaration();
        return;
    }
}

// Stores prototypes alone. The scan stops on the parameter list, so the token behind it, after an
// optional "const", decides: ";" makes a routine, "{" starts a definition whose body is skipped.
// Anything else is given back, so that in "void F() {}" Parse goes on at the "{}".
void TCPPFileParser::ParseGlobalDeclaration() {
    TCPPTokenizer& t = *FTokenizer;
    TCPPDeclaration d;
    ScanDeclaration(d, false);
    if (!d.IsFunction) return;
    const TCPPCursor before = SaveCursor();
    if (t.CurrentKind() != kSemicolon) t.Next();
    if (t.CurrentKind() == kConst) t.Next();
    const int32_t kind = t.CurrentKind();
    if (kind == kSemicolon) {
        const std::string name = Trim(d.Name);
        if (name.empty()) return;
        TParameterList params(lgCpp);
        ParseParameterText(d.ParamText, params);
        // The cast relies on Routines creating its entries as TProcDescription.
        auto* routine = static_cast<TProcDescription*>(
            AddMethod(ClassList->Routines.get(), name, std::move(params), mkFunction, vsPublic, Trim(d.TypeText)));
        if (!routine) return;
        routine->SetFileName(FileName);
        routine->Directives = 0;
        ApplyModifiers(routine, d.Modifiers);
        routine->SetPositions(d.StartPos, d.StartLine, t.CurrentStart(), t.Line);
    } else if (kind == kLBrace) {
        SkipBalanced(kLBrace);  // a definition: not a routine of the model
    } else {
        RestoreCursor(before);
    }
}

// ------------------------------------------------------------------ entry

void ParseCPPText(TClasslist* ClassList, const std::string& FileName, const std::string& Text,
                  bool RecordPositions, TStrings* Includes) {
    // c_str() supplies the NUL that the tokenizer reads up to.
    ParseCPPText(ClassList, FileName, Text.c_str(), Text.size(), RecordPositions, Includes);
}

void ParseCPPText(TClasslist* ClassList, const std::string& FileName, const char* Text, size_t Length,
                  bool RecordPositions, TStrings* Includes) {
    const int32_t length = static_cast<int32_t>(std::min<size_t>(Length, INT32_MAX));
    TCPPFileParser parser(FileName, Text, length, ClassList);
    // Set before Parse, since a class head looks at it and hands it to its body parser.
    parser.RecordPositions = RecordPositions;
    parser.Parse();
    if (Includes)
        for (int i = 0; i < parser.Includes->Count(); ++i) Includes->Add(parser.Includes->Get(i));
}
