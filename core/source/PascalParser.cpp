#include "core/source/PascalParser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "core/model/FieldDescriptionList.h"
#include "core/model/MethodDescriptionList.h"
#include "vcl/SysUtils.h"

namespace {

constexpr int32_t kClass = PascalKeyword("class");
constexpr int32_t kConstructor = PascalKeyword("constructor");
constexpr int32_t kDestructor = PascalKeyword("destructor");
constexpr int32_t kDispInterface = PascalKeyword("dispinterface");
constexpr int32_t kEnd = PascalKeyword("end");
constexpr int32_t kFunction = PascalKeyword("function");
constexpr int32_t kImplementation = PascalKeyword("implementation");
constexpr int32_t kInterface = PascalKeyword("interface");
constexpr int32_t kOf = PascalKeyword("of");
constexpr int32_t kPacked = PascalKeyword("packed");
constexpr int32_t kProcedure = PascalKeyword("procedure");
constexpr int32_t kProperty = PascalKeyword("property");
constexpr int32_t kRecord = PascalKeyword("record");

constexpr int32_t kAbstract = PascalKeyword("abstract");
constexpr int32_t kAutomated = PascalKeyword("automated");
constexpr int32_t kCdecl = PascalKeyword("cdecl");
constexpr int32_t kDefault = PascalKeyword("default");
constexpr int32_t kDynamic = PascalKeyword("dynamic");
constexpr int32_t kImplements = PascalKeyword("implements");
constexpr int32_t kIndex = PascalKeyword("index");
constexpr int32_t kMessage = PascalKeyword("message");
constexpr int32_t kNoDefault = PascalKeyword("nodefault");
constexpr int32_t kOverload = PascalKeyword("overload");
constexpr int32_t kOverride = PascalKeyword("override");
constexpr int32_t kPascal = PascalKeyword("pascal");
constexpr int32_t kPrivate = PascalKeyword("private");
constexpr int32_t kProtected = PascalKeyword("protected");
constexpr int32_t kPublic = PascalKeyword("public");
constexpr int32_t kPublished = PascalKeyword("published");
constexpr int32_t kRead = PascalKeyword("read");
constexpr int32_t kRegister = PascalKeyword("register");
constexpr int32_t kSafecall = PascalKeyword("safecall");
constexpr int32_t kStdcall = PascalKeyword("stdcall");
constexpr int32_t kStored = PascalKeyword("stored");
constexpr int32_t kVirtual = PascalKeyword("virtual");
constexpr int32_t kWrite = PascalKeyword("write");

constexpr int32_t kColon = PascalSymbol(":");
constexpr int32_t kMinus = PascalSymbol("-");
constexpr int32_t kPlus = PascalSymbol("+");
constexpr int32_t kComma = PascalSymbol(",");
constexpr int32_t kEquals = PascalSymbol("=");
constexpr int32_t kDot = PascalSymbol(".");
constexpr int32_t kCloseParen = PascalSymbol(")");
constexpr int32_t kOpenParen = PascalSymbol("(");
constexpr int32_t kSemicolon = PascalSymbol(";");
constexpr int32_t kCloseBracket = PascalSymbol("]");
constexpr int32_t kOpenBracket = PascalSymbol("[");

// What ParseTypeDeclaration reads behind "Name =" before it gives up, and
// "implementation", which the file level takes from it.
const TKindSet kDeclarationWords{kClass, kInterface, kDispInterface, kPacked, kImplementation};

// SkipToOneOf's answer at the end of the text.
constexpr int32_t kSkipEnd = 145;

// A class body ends at its "end"; one that lacks it still ends before the
// implementation part, which belongs to the file.
const TKindSet kBodyBarriers{kEnd, kImplementation};

int32_t CloserOf(int32_t Open) {
    switch (Open) {
        case kOpenParen: return kCloseParen;
        case kOpenBracket: return kCloseBracket;
        case kRecord: return kEnd;
        default: return -1;
    }
}

uint16_t DirectiveBit(int32_t K) {
    switch (K) {
        case kAbstract: return mdAbstract;
        case kCdecl: return mdCdecl;
        case kDynamic: return mdDynamic;
        case kMessage: return mdMessage;
        case kOverload: return mdOverload;
        case kOverride: return mdOverride;
        case kPascal: return mdPascal;
        case kRegister: return mdRegister;
        case kSafecall: return mdSafecall;
        case kStdcall: return mdStdcall;
        case kVirtual: return mdVirtual;
        default: return 0;
    }
}

bool IsDirective(int32_t K) { return DirectiveBit(K) != 0; }

// Inside a class body these words open a section, whatever else they
// could be.
bool IsVisibility(int32_t K) {
    return K == kAutomated || K == kPrivate || K == kProtected || K == kPublic || K == kPublished;
}

bool StartsWith(const std::string& s, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return s.size() >= n && s.compare(0, n, prefix) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// TPascalBaseParser

TPascalBaseParser::TPascalBaseParser(TPascalBaseParser* Parent) {
    if (Parent) {
        FTokenizer = Parent->FTokenizer;
        FHeading = Parent->FHeading;
    } else {
        FOwnTokenizer = std::make_unique<TPascalTokenizer>();
        FTokenizer = FOwnTokenizer.get();
        FOwnHeading = std::make_unique<THeadingScratch>();
        FHeading = FOwnHeading.get();
    }
}

TPascalBaseParser::~TPascalBaseParser() = default;

void TPascalBaseParser::Run() {
    while (!Stop && Kind() != tkEnd) {
        const int32_t before = FTokenizer->Index;
        FLeaveToken = false;
        ParseToken();
        if (Stop) break;
        // A construct that left its last token to the run has moved on;
        // one that did not move is passed as usual.
        if (!FLeaveToken || FTokenizer->Index == before) Next();
    }
    FLeaveToken = false;
}

void TPascalBaseParser::Reach(const TKindSet& Over) {
    TPascalTokenizer& t = *FTokenizer;
    for (;;) {
        if (t.Partial() && t.Index >= t.LastIndex()) {
            // The provisional end gives way to the tokens read next, which
            // are visited afresh.
            if (t.LastVisited >= t.Index) t.LastVisited = t.Index - 1;
            t.More();
            continue;
        }
        if (!Over.Contains(t.Visit(t.Index))) return;
        ++t.Index;
    }
}

void TPascalBaseParser::AppendToken(std::string& Out, int32_t I) const { Out.append(FTokenizer->TokenView(I)); }

namespace {

// What ReadBalanced does with a token of each kind, for the tokenizer's
// kind sets: visited by Visit (its lines or its hook), a comment left out
// of the text, a blank or line break that joins a run of them.
// For the marks of a text's separators: a kind whose text a scan of the
// collected text may read otherwise than this loop reads the token, a
// separator, an opening and a closing bracket. Most tokens of a heading
// are words, which have none of the four.
enum : uint8_t {
    kBalancedSpecial = 1,
    kBalancedHook = 2,
    kBalancedBlank = 4,
    kBalancedOdd = 8,
    kBalancedSeparator = 16,
    kBalancedOpener = 32,
    kBalancedCloser = 64,
    kBalancedMarked = kBalancedOdd | kBalancedSeparator | kBalancedOpener | kBalancedCloser,
};
// Words (the reserved ones and the directives are 10-112), identifiers,
// numbers and character codes, and the symbols that hold no quote, brace,
// "*" or second character a scan would take for a separator.
uint8_t MarkClassOf(int32_t k) {
    if ((k >= 10 && k <= 112) || k == pasIdentifier || k == pasNumber || k == pasHexNumber || k == pasCharCode)
        return 0;
    switch (k) {
        case PascalSymbol(":"):
        case PascalSymbol(","):
        case PascalSymbol("="):
        case PascalSymbol(";"): return kBalancedSeparator;
        case PascalSymbol("("):
        case PascalSymbol("["): return kBalancedOpener;  // "(." too
        case PascalSymbol(")"):
        case PascalSymbol("]"): return kBalancedCloser;  // ".)" too
        case PascalSymbol(".."):
        case PascalSymbol("-"):
        case PascalSymbol("+"):
        case PascalSymbol("."):
        case PascalSymbol("^"): return 0;
        default: return kBalancedOdd;
    }
}
struct TBalancedTable {
    bool Made = false;
    TKindSet Line, Hook;
    std::array<uint8_t, 256> Classes{};
};

const std::array<uint8_t, 256>& BalancedClasses(const TPascalTokenizer& t) {
    // Made again only when the sets differ from the last ones.
    static thread_local TBalancedTable table;
    if (!table.Made || !(table.Line == t.LineKinds) || !(table.Hook == t.HookKinds)) {
        for (int k = 0; k < 256; ++k) {
            uint8_t c = 0;
            if (k == tkLineBreak || t.LineKinds.Contains(k) || t.HookKinds.Contains(k)) c |= kBalancedSpecial;
            if (t.HookKinds.Contains(k)) c |= kBalancedHook;
            if (k == tkBlanks || k == tkLineBreak) c |= kBalancedBlank;
            if (!(c & (kBalancedHook | kBalancedBlank))) c |= MarkClassOf(k);
            table.Classes[static_cast<size_t>(k)] = c;
        }
        table.Line = t.LineKinds;
        table.Hook = t.HookKinds;
        table.Made = true;
    }
    return table.Classes;
}

}  // namespace

bool TPascalBaseParser::ReadBalanced(int32_t Open, std::string& Text, bool Collect) {
    return ReadBalanced(Open, Text, Collect, nullptr);
}

bool TPascalBaseParser::ReadBalanced(int32_t Open, std::string& Text, bool Collect, TTopLevelMarks* Marks) {
    const int32_t close = CloserOf(Open);
    if (close < 0) return false;
    // NextOverComments and Visit token by token, in one loop over the kind
    // list with the kind tests in one table and the last visit in a local:
    // a heading's parameters are much of what a library's parse reads.
    // Tokens with nothing between them are one piece of the text, appended
    // at once; a run of blanks and line breaks is one blank.
    TPascalTokenizer& t = *FTokenizer;
    const int32_t* kinds = t.Kinds->Data();
    const int32_t* starts = t.Starts->Data();
    int32_t last = t.LastIndex();
    int32_t i = std::min(t.Index, last);
    t.Forward = true;
    if (t.Visit(i) == tkEnd) return false;
    const uint8_t* const cls = BalancedClasses(t).data();
    const auto classOf = [cls](int32_t k) -> uint8_t { return static_cast<unsigned>(k) < 256u ? cls[k] : 0; };
    int32_t visited = t.LastVisited;
    int64_t depth = 1;
    bool blank = false;
    int32_t piece = -1;  // the first token of the piece not yet appended
    int32_t inner = 0;   // brackets open inside the group, as a scan counts them
    bool marking = Collect && Marks && Marks->Plain;
    const auto flush = [&](int32_t to) {
        if (piece < 0) return;
        Text.append(t.Text + starts[piece], static_cast<size_t>(starts[to] - starts[piece]));
        piece = -1;
    };
    for (;;) {
        ++i;
        while (i == last && t.Partial()) {
            // The provisional end gives way to the tokens read next.
            t.Index = i;
            if (visited >= i) visited = i - 1;
            t.LastVisited = visited;
            t.More();
            kinds = t.Kinds->Data();
            starts = t.Starts->Data();
            last = t.LastIndex();
        }
        const int32_t k = kinds[i];
        const uint8_t c = classOf(k);
        if (i != visited) {
            if (c & kBalancedSpecial) {
                t.LastVisited = visited;
                t.Visit(i);
                visited = t.LastVisited;
            } else {
                visited = i;
            }
        }
        if (c & kBalancedHook) {
            // A comment is left out of the text.
            if (Collect) flush(i);
            continue;
        }
        if (k == tkEnd || (k == close && depth == 1)) {
            if (Collect) flush(i);
            t.Index = i;
            t.LastVisited = visited;
            return k != tkEnd;
        }
        if (k == Open)
            ++depth;
        else if (k == close)
            --depth;
        if (!Collect) continue;
        if (c & kBalancedBlank) {
            flush(i);
            if (!blank) Text += ' ';
            blank = true;
        } else {
            if (marking && (c & kBalancedMarked)) {
                if (c & kBalancedOdd) {
                    Marks->Plain = false;
                    marking = false;
                } else if (c & kBalancedSeparator) {
                    if (inner == 0)
                        Marks->At.push_back(static_cast<uint32_t>(Text.size()) +
                                            static_cast<uint32_t>(piece < 0 ? 0 : starts[i] - starts[piece]));
                } else if (c & kBalancedOpener) {
                    ++inner;
                } else if ((c & kBalancedCloser) && inner > 0) {
                    --inner;
                }
            }
            if (piece < 0) piece = i;
            blank = false;
        }
    }
}

bool TPascalBaseParser::SkipBalanced(int32_t Open) {
    std::string unused;
    return ReadBalanced(Open, unused, false);
}

int32_t TPascalBaseParser::SkipToOneOf(const TKindSet& Kinds) {
    for (;;) {
        const int32_t k = Kind();
        if (Kinds.Contains(k)) return k;
        if (k == tkEnd) return kSkipEnd;
        if (k == kOpenParen || k == kOpenBracket || k == kRecord) {
            if (SkipBalanced(k) && Kinds.Contains(CloserOf(k))) return CloserOf(k);
            if (Kind() == tkEnd) return kSkipEnd;
        }
        Next();
    }
}

void TPascalBaseParser::ReadUntil(int32_t StopKind, std::string& Text) { ReadUntil(StopKind, Text, TKindSet{}); }

void TPascalBaseParser::ReadUntil(int32_t StopKind, std::string& Text, const TKindSet& Barriers) {
    bool blank = false;
    for (;;) {
        const int32_t k = Kind();
        if (k == StopKind || k == tkEnd || Barriers.Contains(k)) return;
        if (k == tkBlanks || k == tkLineBreak) {
            if (!blank) Text += ' ';
            blank = true;
        } else if (FTokenizer->HookKinds.Contains(k)) {
            // a comment the cursor started on: dropped
        } else if (k == kOpenParen || k == kOpenBracket || k == kRecord) {
            AppendToken(Text, FTokenizer->Index);
            const bool closed = ReadBalanced(k, Text, true);
            if (!closed) return;
            AppendToken(Text, FTokenizer->Index);
            blank = false;
        } else {
            AppendToken(Text, FTokenizer->Index);
            blank = false;
        }
        NextOverComments();
    }
}

bool TPascalBaseParser::ReadHeading(std::string& Name, TParameterList& Parameters, std::string& Result) {
    Next();
    if (!PascalIdentifierKinds.Contains(Kind())) {
        LeaveToken();
        return false;
    }
    Name.assign(FTokenizer->TokenView(FTokenizer->Index));
    Next();
    if (Kind() == kDot) {
        // "procedure TFoo.Bar" (a method's implementation) or, in a body,
        // "procedure IFoo.Bar = Baz;" (an interface method mapping).
        SkipToOneOf(TKindSet{kSemicolon});
        return false;
    }
    std::string& params = FHeading->Params;
    params.clear();
    TTopLevelMarks& marks = FHeading->Marks;
    marks.At.clear();
    marks.Plain = true;
    if (Kind() == kOpenParen) {
        if (ReadBalanced(kOpenParen, params, true, &marks)) Next();
    }
    if (Kind() == kColon) {
        Next();
        if (Kind() != tkEnd) {
            Result.assign(FTokenizer->TokenView(FTokenizer->Index));
            Next();
        }
    }
    // Most parameter lists are plain: their separators are known from the
    // tokens, and the text is not scanned again for them.
    if (marks.Plain && FHeading->UseMarks)
        Parameters.ParseText(params, marks.At);
    else
        Parameters.ParseText(params);
    return true;
}

// ---------------------------------------------------------------------------
// TPascalClassFinderParser

TPascalClassFinderParser::TPascalClassFinderParser(TPascalBaseParser* Parent, const std::string& AFileName,
                                                   TClasslist* AClassList)
    : TPascalBaseParser(Parent), FileName(AFileName), ClassList(AClassList),
      AncestorNames(std::make_unique<TStringList>()) {
    auto* finder = dynamic_cast<TPascalClassFinderParser*>(Parent);
    if (finder) {
        FRun = finder->FRun;
    } else {
        FOwnRun = std::make_unique<mirvane::source::TPascalParseRun>();
        FRun = FOwnRun.get();
    }
}

TPascalClassFinderParser::~TPascalClassFinderParser() = default;

void TPascalClassFinderParser::ParseTypeDeclaration() {
    const int32_t nameIndex = FTokenizer->Index;
    const int32_t nameOffset = Offset();
    const int32_t nameLine = Line();
    Next();
    if (Kind() != kEquals) {
        // Not a declaration: only the name is passed, the token behind it
        // is read for what it is.
        LeaveToken();
        return;
    }
    Next();
    if (Kind() == kPacked) Next();
    AncestorNames->Clear();

    uint8_t classKind;
    switch (Kind()) {
        case kClass: classKind = ckClass; break;
        case kInterface: classKind = ckInterface; break;
        case kDispInterface: classKind = ckDispInterface; break;
        default: return;
    }
    Next();
    const int32_t k = Kind();
    if (k == kOf || k == kSemicolon) return;  // a class reference or a forward declaration
    if (k == kOpenParen) {
        Next();
        for (int32_t a = Kind(); a != kCloseParen && a != tkEnd; a = Kind()) {
            if (PascalIdentifierKinds.Contains(a))
                AncestorNames->Add(Text());
            Next();
        }
        Next();
    }

    TClassDescription* cls = ClassList->AddClass(FTokenizer->TokenText(nameIndex), lgPascal);
    auto found = FRun->Found.find(cls);
    if (found == FRun->Found.end()) {
        cls->Methods->SetValidAll(0);
        cls->Fields->SetValidAll(0);
        FRun->Found.emplace(cls, std::vector<TCodeObject*>{});
    } else {
        for (TCodeObject* member : found->second) member->Valid = 0;
        found->second.clear();
    }
    cls->Kind = classKind;
    cls->Ancestors->Clear();
    for (int i = 0; i < AncestorNames->Count(); ++i) cls->Ancestors->Add(vsPublic, AncestorNames->Get(i));

    if (RecordPositions) {
        if (cls->PositionInfo)
            cls->PositionInfo->Reset();
        else
            cls->PositionInfo = std::make_unique<TPositionInfo>();
    }
    cls->SetFileName(FileName);
    cls->SetPositions(nameOffset, nameLine, Offset(), Line());

    if (Kind() == kSemicolon) return;  // "TFoo = class(TBar);": no body
    TPascalClassParser body(this, cls, ClassList, FileName);
    body.RecordPositions = RecordPositions;
    body.Run();
}

// ---------------------------------------------------------------------------
// TPascalFileParser

TPascalFileParser::TPascalFileParser(const std::string& AFileName, TCustomMemoryStream* AStream,
                                     TClasslist* AClassList)
    : TPascalClassFinderParser(nullptr, AFileName, AClassList), Includes(std::make_unique<TStringList>()),
      Stream(AStream) {
    Includes->SetSorted(true);
    Includes->SetDuplicates(dupIgnore);
    const char* memory = AStream ? static_cast<const char*>(AStream->Memory()) : nullptr;
    const int64_t size = AStream ? AStream->Size() : 0;
    const int32_t length = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
    FTokenizer->Lazy = true;
    if (memory && length > 0 && memory[length - 1] == 0) {
        FTokenizer->SetText(memory, length);
    } else {
        // The tokenizer reads up to a NUL; never past the block.
        if (memory && length > 0) FTerminated.assign(memory, static_cast<size_t>(length));
        FTokenizer->SetText(FTerminated.c_str(), static_cast<int32_t>(FTerminated.size()) + 1);
    }
}

TPascalFileParser::TPascalFileParser(const std::string& AFileName, const char* AText, int32_t ALength,
                                     TClasslist* AClassList)
    : TPascalClassFinderParser(nullptr, AFileName, AClassList), Includes(std::make_unique<TStringList>()),
      Stream(nullptr) {
    Includes->SetSorted(true);
    Includes->SetDuplicates(dupIgnore);
    FTokenizer->Lazy = true;
    if (AText && ALength >= 0 && AText[ALength] == 0) {
        FTokenizer->SetText(AText, ALength);
    } else {
        if (AText && ALength > 0) FTerminated.assign(AText, static_cast<size_t>(ALength));
        FTokenizer->SetText(FTerminated.c_str(), static_cast<int32_t>(FTerminated.size()));
    }
}

TPascalFileParser::~TPascalFileParser() = default;

void TPascalFileParser::PassIdle() {
    // Next and Visit, step by step, with the kind tests of this loop in
    // one table and the line counter in a local: the same cursor, line and
    // hooks, without a call per token.
    TPascalTokenizer& t = *FTokenizer;
    const int32_t* kinds = t.Kinds->Data();
    int32_t last = t.LastIndex();
    const uint8_t* const cls = FIdleClasses.data();
    const auto classOf = [cls](int32_t k) -> uint8_t { return static_cast<unsigned>(k) < 256u ? cls[k] : 0; };
    int32_t i = t.Index;
    int32_t k = t.Visit(i);
    int32_t line = t.Line;
    int32_t visited = t.LastVisited;
    // One step of Next from token i (not the end token): to the next token
    // that Next does not pass, visiting each on the way. At the provisional
    // end of a text read on demand, a step that only passes reads the
    // statements ahead as text (the tokenizer applies this loop's rules);
    // the look behind a word reads tokens.
    const auto step = [&](int32_t from, bool passing) {
        t.Forward = true;
        for (;;) {
            ++from;
            if (from == last && t.Partial()) {
                if (visited >= from) visited = from - 1;
                if (passing)
                    t.PassStatements(FStopWords[InImplementation ? 1 : 0], kDeclarationWords);
                else
                    t.More();
                kinds = t.Kinds->Data();
                last = t.LastIndex();
            }
            const int32_t kind = kinds[from];
            const uint8_t c = classOf(kind);
            if (from == visited) {
                // visited already: Visit would answer the kind alone
            } else if (kind == tkLineBreak) {
                line += t.TokenLineBreaks(from);
                visited = from;
            } else if (c & kIdleSpecial) {
                t.Line = line;
                t.LastVisited = visited;
                t.Visit(from);
                line = t.Line;
                visited = t.LastVisited;
            } else {
                visited = from;
            }
            if (!(c & kIdleSkip)) return from;
        }
    };
    for (;;) {
        const uint8_t c = classOf(k);
        if (c & kIdleStop) break;
        if (c & kIdleRoutine) {
            if (!InImplementation) break;
        } else if (c & kIdleWord) {
            // Only "Name =" starts a declaration; any other word is passed
            // and the token behind it is read for what it is.
            const int32_t atLine = line;
            const int32_t atVisited = visited;
            const int32_t j = step(i, false);
            if (kinds[j] == kEquals) {
                line = atLine;
                visited = atVisited;
                break;
            }
            i = j;
            k = kinds[i];
            continue;
        }
        i = step(i, true);
        k = kinds[i];
    }
    t.Index = i;
    t.Line = line;
    t.LastVisited = visited;
}

void TPascalFileParser::Run() {
    // The base run, with the tokens that ParseToken would pass stepped over
    // in one loop: most of a unit is statements.
    if (!QuickPass) FTokenizer->Finish();
    if (FTokenizer->Starts->Count() == 0) return;
    // The table follows from the tokenizer's kind sets alone, the same for
    // file after file: it is made again only when they differ from the last.
    struct TIdleTable {
        bool Made = false;
        TKindSet Skip, Line, Hook;
        std::array<uint8_t, 256> Classes{};
    };
    static thread_local TIdleTable table;
    const TPascalTokenizer& t = *FTokenizer;
    if (!table.Made || !(table.Skip == t.SkipKinds) || !(table.Line == t.LineKinds) || !(table.Hook == t.HookKinds)) {
        for (int k = 0; k < 256; ++k) {
            uint8_t c = 0;
            if (t.SkipKinds.Contains(k)) c |= kIdleSkip;
            if (k == tkLineBreak || t.LineKinds.Contains(k) || t.HookKinds.Contains(k)) c |= kIdleSpecial;
            if (k == tkEnd || k == kImplementation || k == pasCompilerDirective) c |= kIdleStop;
            if (k == kFunction || k == kProcedure) c |= kIdleRoutine;
            if (PascalIdentifierKinds.Contains(k)) c |= kIdleWord;
            table.Classes[static_cast<size_t>(k)] = c;
        }
        table.Skip = t.SkipKinds;
        table.Line = t.LineKinds;
        table.Hook = t.HookKinds;
        table.Made = true;
    }
    FIdleClasses = table.Classes;
    // PassIdle's rules as the tokenizer reads them: directives, the end and
    // "Name =" stop it in both parts, the routine words outside the
    // implementation part.
    FStopWords[0] = TKindSet{kImplementation, kFunction, kProcedure};
    FStopWords[1] = TKindSet{kImplementation};
    while (!Stop) {
        PassIdle();
        if (Kind() == tkEnd) break;
        const int32_t before = FTokenizer->Index;
        ClearLeave();
        ParseToken();
        if (Stop) break;
        if (!Left() || FTokenizer->Index == before) Next();
    }
    ClearLeave();
    std::sort(FIncludeNames.begin(), FIncludeNames.end(),
              [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
    for (const std::string& name : FIncludeNames) Includes->Add(name);
    FIncludeNames.clear();
}

void TPascalFileParser::EnterImplementation() {
    InImplementation = true;
    if (!ParseImplementation) Stop = true;
}

void TPascalFileParser::ParseToken() {
    const int32_t k = Kind();
    if (PascalIdentifierKinds.Contains(k)) {
        ParseTypeDeclaration();
        // A declaration cut short right before the implementation part
        // still enters it.
        if (Kind() == kImplementation) EnterImplementation();
    } else if (k == kFunction || k == kProcedure) {
        if (!InImplementation) ParseRoutine();
    } else if (k == kImplementation) {
        EnterImplementation();
    } else if (k == pasCompilerDirective) {
        ReadIncludeDirective();
    }
}

void TPascalFileParser::ParseRoutine() {
    const uint8_t routineKind = Kind() == kFunction ? mkFunction : mkProcedure;
    const int32_t startOffset = Offset();
    const int32_t startLine = Line();
    std::string& name = FHeading->Name;
    std::string& result = FHeading->Result;
    result.clear();
    TParameterList parameters(lgPascal);
    if (!ReadHeading(name, parameters, result)) return;
    TProcDescription* routine =
        ClassList->Routines->AddRoutine(name, std::move(parameters), routineKind, vsPublic, result, FileName);
    // The routine list is shared by both languages; the texts of a routine
    // follow its own.
    routine->Language = lgPascal;
    routine->Directives = 0;
    routine->SetPositions(startOffset, startLine, Offset(), Line());
    if (Kind() != kSemicolon) LeaveToken();
}

void TPascalFileParser::ReadIncludeDirective() {
    // Most directives are no include: their text is looked at in place,
    // and copied only for one.
    const std::string_view text = FTokenizer->TokenView(FTokenizer->Index);
    // The word behind "{$", in ASCII letters of either case, and a blank.
    const auto opens = [&text](std::string_view word) {
        if (text.size() < word.size() + 3 || text[0] != '{' || text[1] != '$' || text[word.size() + 2] != ' ')
            return false;
        for (size_t i = 0; i < word.size(); ++i) {
            const char c = text[i + 2];
            if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c) != word[i]) return false;
        }
        return true;
    };
    size_t from;
    if (opens("I"))
        from = 4;
    else if (opens("INCLUDE"))
        from = 10;
    else
        return;
    if (text.back() != '}') return;
    std::string name = Trim(std::string(text.substr(from, text.size() - 1 - from)));
    if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') name = name.substr(1, name.size() - 2);
    if (!name.empty()) FIncludeNames.push_back(std::move(name));
}

// ---------------------------------------------------------------------------
// TPascalClassParser

TPascalClassParser::TPascalClassParser(TPascalBaseParser* Parent, TClassDescription* AParsedClass,
                                       TClasslist* AClassList, const std::string& AFileName)
    : TPascalClassFinderParser(Parent, AFileName, AClassList), ParsedClass(AParsedClass) {}

TPascalClassParser::~TPascalClassParser() = default;

void TPascalClassParser::Found(TCodeObject* Member) { FRun->Found[ParsedClass].push_back(Member); }

void TPascalClassParser::SetRecord(TPositionRecord& Record, int32_t StartPos, int32_t StartLine) {
    Record.StartLine = StartLine;
    Record.EndLine = Line();
    Record.StartPos = StartPos;
    Record.EndPos = Offset();
}

void TPascalClassParser::ParseToken() {
    const int32_t k = Kind();
    if (k == kEnd) {
        Stop = true;
    } else if (k == kImplementation) {
        // An unterminated body: the file parser takes the implementation part.
        Stop = true;
    } else if (k == kClass || k == kConstructor || k == kDestructor || k == kFunction || k == kProcedure) {
        ParseMethod();
    } else if (IsDirective(k) && CurrentMethod) {
        ApplyDirective(k);
    } else if (k == kProperty) {
        CurrentMethod = nullptr;
        ParseProperty();
    } else if (IsVisibility(k)) {
        CurrentMethod = nullptr;
        ParseVisibility();
    } else if (k == kOpenBracket) {
        CurrentMethod = nullptr;
        ParseGuid();
    } else if (k == kSemicolon) {
        // nothing
    } else {
        CurrentMethod = nullptr;
        // A directive word with no method before it is a field's name.
        if (PascalIdentifierKinds.Contains(k)) ParseFields();
    }
}

void TPascalClassParser::ParseMethod() {
    const int32_t startOffset = Offset();
    const int32_t startLine = Line();
    uint16_t directives = 0;
    CurrentMethod = nullptr;
    if (Kind() == kClass) {
        directives = mdClassMethod;
        Next();
    }
    uint8_t methodKind;
    switch (Kind()) {
        case kConstructor: methodKind = mkConstructor; break;
        case kDestructor: methodKind = mkDestructor; break;
        case kFunction: methodKind = mkFunction; break;
        case kProcedure: methodKind = mkProcedure; break;
        default:
            // "class var", "class property", or an unfinished heading.
            LeaveToken();
            return;
    }
    std::string& name = FHeading->Name;
    std::string& result = FHeading->Result;
    result.clear();
    TParameterList parameters(lgPascal);
    if (!ReadHeading(name, parameters, result)) return;
    TMethodDescription* method =
        ParsedClass->Methods->AddMethod(name, std::move(parameters), methodKind, Visibility, result);
    Found(method);
    CurrentMethod = method;
    method->Directives = directives;
    method->SetPositions(startOffset, startLine, Offset(), Line());
    if (ParsedClass->PositionInfo) SetRecord(ParsedClass->PositionInfo->MethodEnds[Visibility], startOffset, startLine);
    if (Kind() != kSemicolon) LeaveToken();
}

void TPascalClassParser::ApplyDirective(int32_t K) {
    if (!CurrentMethod) return;
    CurrentMethod->Directives = static_cast<uint16_t>(CurrentMethod->Directives | DirectiveBit(K));
    Next();
    if (K == kMessage) {
        std::string name;
        ReadUntil(kSemicolon, name, kBodyBarriers);
        CurrentMethod->MessageName = Trim(name);
    }
    CurrentMethod->EndPos = Offset();
    CurrentMethod->EndLine = Line();
    if (ParsedClass->PositionInfo) {
        TPositionRecord& r = ParsedClass->PositionInfo->MethodEnds[Visibility];
        r.EndPos = Offset();
        r.EndLine = Line();
    }
    if (Kind() != kSemicolon) LeaveToken();
}

void TPascalClassParser::ParseVisibility() {
    const int32_t k = Kind();
    Visibility = k == kPrivate ? vsPrivate : k == kProtected ? vsProtected : k == kPublished ? vsPublished : vsPublic;
    if (ParsedClass->PositionInfo) {
        TPositionRecord& r = ParsedClass->PositionInfo->Sections[Visibility];
        r.StartLine = r.EndLine = Line();
        r.StartPos = Offset();
        const int32_t i = FTokenizer->Index;
        r.EndPos = i < FTokenizer->LastIndex() ? FTokenizer->TokenStart(i + 1) : Offset();
    }
}

void TPascalClassParser::ParseFields() {
    const int32_t startOffset = Offset();
    const int32_t startLine = Line();
    std::string names;
    bool list = false;
    // "A, B, C:" - names and commas only; whatever else stands there ends
    // the attempt and is left to the body.
    for (int32_t k = Kind(); k != kColon; k = Kind()) {
        if (k == kComma) {
            list = true;
            names += ',';
        } else if (PascalIdentifierKinds.Contains(k) && !IsVisibility(k)) {
            AppendToken(names, FTokenizer->Index);
        } else {
            if (k != kSemicolon) LeaveToken();
            return;
        }
        Next();
    }
    Next();
    std::string type;
    if (Kind() == kRecord) {
        type = "record";
        SkipToOneOf(TKindSet{kSemicolon});
    } else {
        ReadUntil(kSemicolon, type, kBodyBarriers);
        type = Trim(type);
    }
    if (!names.empty() && !type.empty()) {
        // "A, B: T" gives one field per name. The names are split here, not
        // the whole declaration: a type may hold ";" and ":" of its own
        // ("procedure(Sender: TObject; Key: Char) of object").
        size_t from = 0;
        while (from <= names.size()) {
            size_t comma = list ? names.find(',', from) : std::string::npos;
            if (comma == std::string::npos) comma = names.size();
            if (comma > from) {
                TFieldDescription* f =
                    ParsedClass->Fields->AddField(names.substr(from, comma - from), lgPascal, Visibility, type);
                f->SetPositions(startOffset, startLine, Offset(), Line());
                f->Suffix.clear();
                f->IsProperty = 0;
                f->PropertyInfo.reset();
                Found(f);
            }
            from = comma + 1;
        }
        if (ParsedClass->PositionInfo)
            SetRecord(ParsedClass->PositionInfo->FieldEnds[Visibility], startOffset, startLine);
    }
    if (Kind() != kSemicolon) LeaveToken();
}

void TPascalClassParser::ParseProperty() {
    const int32_t startOffset = Offset();
    const int32_t startLine = Line();
    CurrentProperty = nullptr;
    Next();
    if (!PascalIdentifierKinds.Contains(Kind())) {
        LeaveToken();
        return;
    }
    const std::string name = Text();
    Next();
    std::string index;
    if (Kind() == kOpenBracket) {
        if (!ReadBalanced(kOpenBracket, index, true)) return;
        index = Trim(index);
        Next();
    }
    std::string type;
    if (Kind() == kColon) {
        Next();
        if (Kind() != tkEnd && Kind() != kSemicolon && !kBodyBarriers.Contains(Kind())) {
            type = Text();
            Next();
        }
    }
    TFieldDescription* f = ParsedClass->Fields->AddField(name, lgPascal, Visibility, type);
    Found(f);
    CurrentProperty = f;
    f->IsProperty = 1;
    f->Suffix.clear();
    if (!f->PropertyInfo) f->PropertyInfo = std::make_unique<TPropertyDescription>();
    // The specifiers are read afresh: one dropped from the source goes.
    TPropertyDescription* info = f->PropertyInfo.get();
    *info = TPropertyDescription{};
    info->Params = index;

    // Cut short, the property still gets the range it has, so that no
    // position of an earlier text stays behind.
    for (int32_t k = Kind(); k != kSemicolon; k = Kind()) {
        if (k == tkEnd || kBodyBarriers.Contains(k)) {
            f->SetPositions(startOffset, startLine, Offset(), Line());
            if (k != tkEnd) LeaveToken();
            return;
        }
        std::string* target = nullptr;
        bool takes = true;
        switch (k) {
            case kRead: target = &info->Read; break;
            case kWrite: target = &info->Write; break;
            case kStored: target = &info->Stored; break;
            case kDefault: target = &info->Default; break;
            case kIndex: target = &info->Index; break;
            case kImplements: break;
            case kNoDefault: info->Default = "nodefault"; takes = false; break;
            default: takes = false; break;
        }
        if (takes) {
            Next();
            const int32_t v = Kind();
            // A specifier without its value leaves the ";" to end the property.
            if (v == kSemicolon || v == tkEnd || kBodyBarriers.Contains(v)) continue;
            if (target) *target = SignedValue();
        }
        Next();
    }
    f->SetPositions(startOffset, startLine, Offset(), Line());
    if (ParsedClass->PositionInfo)
        SetRecord(ParsedClass->PositionInfo->PropertyEnds[Visibility], startOffset, startLine);
}

std::string TPascalClassParser::SignedValue() {
    std::string value = Text();
    if (Kind() != kMinus && Kind() != kPlus) return value;
    // "default -1": the sign belongs to the number (or constant) behind it.
    const TPascalCursor sign = SaveCursor();
    Next();
    const int32_t k = Kind();
    if (k == pasNumber || k == pasHexNumber || PascalIdentifierKinds.Contains(k)) return value + Text();
    RestoreCursor(sign);
    return value;
}

void TPascalClassParser::ParseGuid() {
    std::string text;
    ReadBalanced(kOpenBracket, text, true);
    text = Trim(text);
    if (!StartsWith(text, "'{")) return;
    const size_t close = text.find("}'", 3);
    if (close == std::string::npos) return;
    ParsedClass->Guid = text.substr(2, close - 2);
}

void ParsePascalText(TClasslist* ClassList, const std::string& FileName, const std::string& Text,
                     bool RecordPositions, bool ParseImplementation, TStrings* Includes) {
    ParsePascalText(ClassList, FileName, Text.c_str(), Text.size(), RecordPositions, ParseImplementation, Includes);
}

void ParsePascalText(TClasslist* ClassList, const std::string& FileName, const char* Text, size_t Length,
                     bool RecordPositions, bool ParseImplementation, TStrings* Includes) {
    const int32_t length = static_cast<int32_t>(std::min<size_t>(Length, INT32_MAX));
    TPascalFileParser parser(FileName, Text, length, ClassList);
    parser.RecordPositions = RecordPositions;
    parser.ParseImplementation = ParseImplementation;
    parser.Run();
    if (Includes)
        for (int i = 0; i < parser.Includes->Count(); ++i) Includes->Add(parser.Includes->Get(i));
}
