#include "generate/code/SourceMarkers.h"

#include "core/project/MVSettings.h"
#include "core/source/CPPTokenizer.h"
#include "core/source/EditorStreams.h"
#include "core/source/PascalTokenizer.h"
#include "vcl/SysUtils.h"

const std::array<TMarkerWord, 7> MarkerWords{{
    {"", ""},
    {"Marker(Insert_End)", ""},
    {"ClassMarker_Method", "(%s)"},
    {"Method_Marker", "(%s)"},
    {"MV_Desc_Begin", "(%s)"},
    {"MV_Desc_End", ""},
    {"MV_Desc_Include", "(%s)"},
}};

const std::array<const char*, MarkerStyleCount> MarkerCommentOpeners{{"//", "(*", "{", "//", "/*"}};
const std::array<const char*, MarkerStyleCount> MarkerCommentClosers{{"", "*)", "}", "", "*/"}};

namespace {

bool StartsWithText(const std::string& Text, const std::string& Word) {
    return Text.size() >= Word.size() && CompareText(Text.substr(0, Word.size()), Word) == 0;
}

bool EndsWith(const std::string& Text, const char* Tail) {
    const std::string tail(Tail);
    return Text.size() >= tail.size() && Text.compare(Text.size() - tail.size(), tail.size(), tail) == 0;
}

// A block comment "<open>...<close>" whose first closer ends the text.
bool IsWholeBlock(const std::string& Text, const std::string& Open, const std::string& Close) {
    if (Text.size() < Open.size() + Close.size() || Text.compare(0, Open.size(), Open) != 0) return false;
    const size_t first = Text.find(Close, Open.size());
    return first != std::string::npos && first + Close.size() == Text.size();
}

std::string StripDelimitersOf(const std::string& Text) {
    if (Text.compare(0, 2, "//") == 0) return Text.substr(2);
    if (IsWholeBlock(Text, "(*", "*)") || IsWholeBlock(Text, "/*", "*/")) return Text.substr(2, Text.size() - 4);
    if (IsWholeBlock(Text, "{", "}")) return Text.substr(1, Text.size() - 2);
    return Text;
}

bool IsCommentKind(bool Pascal, int32_t Kind) {
    return Pascal ? Kind == pasLineComment || Kind == pasBraceComment || Kind == pasParenComment
                  : Kind == cppLineComment || Kind == cppBlockComment;
}

TTokenizerClass TokenizerOf(int Language) {
    return Language == 0 ? &TPascalTokenizer::Create : &TCPPTokenizer::Create;
}

}  // namespace

std::string BuildMarker(int Kind, int Style, const std::string& Argument) {
    if (Kind < mkInsertEnd || Kind > mkDescInclude) return {};
    if (Style < 0 || Style >= MarkerStyleCount) Style = 0;
    std::string text = MarkerCommentOpeners[static_cast<size_t>(Style)];
    const TMarkerWord& word = MarkerWords[static_cast<size_t>(Kind)];
    text += word.Word;
    const std::string format = word.Format;
    const size_t at = UpperCase(format).find("%S");
    if (at != std::string::npos) text += format.substr(0, at) + Argument + format.substr(at + 2);
    text += MarkerCommentClosers[static_cast<size_t>(Style)];
    return text;
}

int MarkerCommentStyle(int Language) {
    if (Language == 0) {
        const int32_t style = Settings ? Settings->PascalMarkerCommentType : 0;
        return style >= 0 && style <= 2 ? style : 0;
    }
    const int32_t style = Settings ? Settings->CPPCodeGenMarkerCommentType : 3;
    return style >= 3 && style <= 4 ? style : 3;
}

int RecognizeMarker(const std::string& Text, std::string& Argument, bool StripDelimiters) {
    const std::string text = Trim(StripDelimiters ? StripDelimitersOf(Text) : Text);
    if (text.empty()) return mkNoMarker;
    int kind = mkNoMarker;
    if (StartsWithText(text, MarkerWords[mkMethodMarker].Word))
        kind = mkMethodMarker;
    else if (StartsWithText(text, MarkerWords[mkDescBegin].Word))
        kind = mkDescBegin;
    else if (CompareText(text, MarkerWords[mkDescEnd].Word) == 0)
        kind = mkDescEnd;
    else if (StartsWithText(text, MarkerWords[mkDescInclude].Word))
        kind = mkDescInclude;
    else if (StartsWithText(text, MarkerWords[mkClassMarkerMethod].Word))
        kind = mkClassMarkerMethod;
    else if (CompareText(text, MarkerWords[mkInsertEnd].Word) == 0)
        kind = mkInsertEnd;
    if (kind == mkNoMarker) return kind;
    if (kind == mkInsertEnd || kind == mkDescEnd) {
        Argument.clear();
        return kind;
    }
    std::string argument = Trim(text.substr(std::string(MarkerWords[static_cast<size_t>(kind)].Word).size()));
    if (EndsWith(argument, ")")) argument.pop_back();
    if (!argument.empty() && argument[0] == '(') argument.erase(0, 1);
    Argument = Trim(argument);
    return kind;
}

// ---------------------------------------------------------------------------

TMarkerPositionFinder::TMarkerPositionFinder(TTokenizerClass TokenizerClass, TStream* Stream)
    : Tokenizer(TokenizerClass()) {
    if (Stream) {
        const int64_t position = Stream->Position();
        FText = StreamText(Stream);
        Stream->SetPosition(position);
    }
    // A NUL the caller appended is not text; the string's own ends it.
    if (!FText.empty() && FText.back() == '\0') FText.pop_back();
    Tokenizer->SetText(FText.c_str(), static_cast<int32_t>(FText.size()));
}

TMarkerPositionFinder::~TMarkerPositionFinder() = default;

int32_t TMarkerPositionFinder::FindNext(int& Kind, std::string& Argument) {
    TTokenizer& t = *Tokenizer;
    const bool pascal = dynamic_cast<TPascalTokenizer*>(&t) != nullptr;
    for (;;) {
        const int32_t i = t.Index;
        const int32_t kind = t.Visit(i);
        if (kind == tkEnd) return -1;
        t.StepForward();
        if (!IsCommentKind(pascal, kind)) continue;
        std::string argument;
        const int found = RecognizeMarker(t.TokenText(i), argument, true);
        if (found == mkNoMarker) continue;
        Kind = found;
        Argument = argument;
        Line = t.Line;
        return t.TokenStart(i);
    }
}

int32_t FindMarker(int Language, TStream* Stream, int Kind, const std::string& Argument) {
    TMarkerPositionFinder finder(TokenizerOf(Language), Stream);
    int kind = 0;
    std::string argument;
    while (finder.FindNext(kind, argument) != -1)
        if (kind == Kind && (Argument.empty() || CompareText(argument, Argument) == 0)) return finder.Line;
    return -1;
}

int32_t FindMethodInsertPos(int Language, TStream* Stream, const std::string& ClassName,
                            const std::string& MethodName, bool Sorted, bool& SortedHit) {
    SortedHit = false;
    TMarkerPositionFinder finder(TokenizerOf(Language), Stream);
    int kind = 0;
    std::string argument;
    for (;;) {
        const int32_t at = finder.FindNext(kind, argument);
        if (at == -1) return -1;
        if (kind == mkInsertEnd) return at;
        if (kind == mkClassMarkerMethod && CompareText(argument, ClassName) == 0) return at;
        if (Sorted && kind == mkMethodMarker) {
            const size_t dot = argument.find('.');
            if (dot == std::string::npos) continue;
            if (CompareText(argument.substr(0, dot), ClassName) != 0) continue;
            if (CompareText(argument.substr(dot + 1), MethodName) < 0) continue;
            SortedHit = true;
            return at;
        }
    }
}

std::string JoinContinuedLines(const std::string& Text) {
    std::string result;
    std::string pending;
    bool escape = false;
    bool afterCR = false;
    for (const char c : Text) {
        const bool lineFeedOfCR = c == '\n' && afterCR;
        afterCR = c == '\r';
        if (c == '\\') {
            escape = true;
            if (!pending.empty()) {
                result += pending;
                pending = "\\";
            }
        } else if (c == ' ') {
            if (escape)
                pending += c;
            else
                result += c;
        } else if (c == '\r' || (c == '\n' && !lineFeedOfCR)) {
            // A lone LF ends a line as a CR does: LF texts keep their lines.
            if (!escape) result += c;
            pending.clear();
            escape = false;
        } else if (c == '\n') {
            if (!result.empty() && result.back() == '\r') result += c;
        } else {
            if (escape) {
                result += '\\';
                escape = false;
            }
            if (!pending.empty()) {
                result += pending;
                pending.clear();
            }
            result += c;
        }
    }
    if (!pending.empty()) result += pending;
    return result;
}
