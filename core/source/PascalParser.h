// The Pascal class parser: a forgiving recogniser over the tokens of one
// Pascal unit that fills a class model with classes, interfaces and
// dispinterfaces (ancestors, methods with directive bits, fields,
// properties, GUIDs), the routines of the interface part and the names of
// the unit's include directives. It reports nothing and steps over what it
// does not recognise.
//
// TPascalBaseParser (tokenizer, run loop, scanning)
//   <- TPascalClassFinderParser (type-declaration heads)
//        <- TPascalFileParser (file level), TPascalClassParser (class bodies)
//
// A class-body parser shares its parent's tokenizer, so the parent goes on
// from the token where the body stopped (its "end").
//
// Every scan is one forward pass with counters instead of recursion, so any
// text, however broken, ends in time linear in its length. Pascal bodies
// hold no nested classes: nothing here recurses over nesting.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/model/ClassList.h"
#include "core/source/PascalTokenizer.h"
#include "vcl/Classes.h"

class TParameterList;

// A saved cursor: going back writes all three again, so that the line
// counter agrees with the token the cursor stands on.
struct TPascalCursor {
    int32_t Index = 0;
    int32_t LastVisited = -1;
    int32_t Line = 1;
};

class TPascalBaseParser {
public:
    // With a parent, its tokenizer is shared; without one an own tokenizer
    // is created (and freed with the parser).
    explicit TPascalBaseParser(TPascalBaseParser* Parent);
    virtual ~TPascalBaseParser();
    TPascalBaseParser(const TPascalBaseParser&) = delete;
    TPascalBaseParser& operator=(const TPascalBaseParser&) = delete;

    // Handles the current token.
    virtual void ParseToken() = 0;

    // While not Stop and not at the end: ParseToken, then Next unless
    // ParseToken set Stop or left the current token to the run. The cursor
    // stays on the token that stopped the run.
    void Run();

    // The tokenizer with the whole text read (a file parser reads on
    // demand).
    TPascalTokenizer* Tokenizer() const {
        FTokenizer->Finish();
        return FTokenizer;
    }
    bool OwnsTokenizer() const { return FOwnTokenizer != nullptr; }

    // Scanning operations. The pairs are "(" ")", "[" "]" and "record" "end".
    // From the opening token: collects (with Collect) the texts up to the
    // matching closer, a run of blanks and line breaks as one blank and
    // comments dropped. True when the group closed; the cursor is then on
    // the closer. Any other Open returns False at once.
    bool ReadBalanced(int32_t Open, std::string& Text, bool Collect);
    // Where the top-level separators of a collected text stand (";", "=",
    // ":" and ",", outside brackets): Plain while the text holds only
    // words, numbers, blanks and the brackets and symbols that no scan of
    // the text reads otherwise (no literal, directive or operator of two
    // characters), and then At holds each separator's offset in the text.
    struct TTopLevelMarks {
        std::vector<uint32_t> At;
        bool Plain = true;
    };
    // The same, noting the separators of the collected text in Marks.
    bool ReadBalanced(int32_t Open, std::string& Text, bool Collect, TTopLevelMarks* Marks);
    bool SkipBalanced(int32_t Open);
    // The first kind of Kinds met, groups passed whole (a group's closer
    // counts when it is in Kinds); 145 at the end of the text.
    int32_t SkipToOneOf(const TKindSet& Kinds);
    // The text from the cursor up to (not including) the first StopKind
    // outside groups; groups are taken whole. Stops there or at the end.
    void ReadUntil(int32_t StopKind, std::string& Text);
    // As ReadUntil, but a kind of Barriers outside groups stops too.
    void ReadUntil(int32_t StopKind, std::string& Text, const TKindSet& Barriers);

    TPascalCursor SaveCursor() const {
        return TPascalCursor{FTokenizer->Index, FTokenizer->LastVisited, FTokenizer->GetLine()};
    }
    void RestoreCursor(const TPascalCursor& Cursor) {
        FTokenizer->SetIndex(Cursor.Index);
        FTokenizer->LastVisited = Cursor.LastVisited;
        FTokenizer->SetLine(Cursor.Line);
    }

    bool Stop = false;
    bool RecordPositions = false;
    // Off, every heading's parameter list is scanned as text for its
    // separators, as a list that is not plain is: tests compare the two.
    void UseHeadingMarks(bool Use) { FHeading->UseMarks = Use; }

protected:
    // The construct stopped on a token that is not its own: the run
    // dispatches it instead of passing it.
    void LeaveToken() { FLeaveToken = true; }
    void ClearLeave() { FLeaveToken = false; }
    bool Left() const { return FLeaveToken; }
    int32_t Kind() { return FTokenizer->CurrentKind(); }
    int32_t Offset() const { return FTokenizer->CurrentStart(); }
    int32_t Line() const { return FTokenizer->GetLine(); }
    std::string Text() const { return FTokenizer->CurrentText(); }
    // The cursor moves; reading on demand, a move that reaches the
    // provisional end reads on and goes on as the move would.
    void Next() {
        FTokenizer->Next();
        if (FTokenizer->Partial() && FTokenizer->Index >= FTokenizer->LastIndex()) Reach(FTokenizer->SkipKinds);
    }
    void NextOverComments() {
        FTokenizer->NextOverComments();
        if (FTokenizer->Partial() && FTokenizer->Index >= FTokenizer->LastIndex()) Reach(FTokenizer->HookKinds);
    }
    void AppendToken(std::string& Out, int32_t I) const;
    // From "procedure", "function", "constructor" or "destructor": the name,
    // the parameters and the result type of the heading; the cursor ends
    // behind them. False when it is no declaration: no name behind the word
    // (that token is left to the run) or a qualified name (passed to ";").
    bool ReadHeading(std::string& Name, TParameterList& Parameters, std::string& Result);

    TPascalTokenizer* FTokenizer;  // own or the parent's
    std::unique_ptr<TPascalTokenizer> FOwnTokenizer;
    // A heading's texts, kept from heading to heading so that their room is
    // taken once: the parsers of a file's class bodies share their root's.
    struct THeadingScratch {
        std::string Params;
        TTopLevelMarks Marks;
        std::string Name;
        std::string Result;
        bool UseMarks = true;
    };
    THeadingScratch* FHeading;  // own or the parent's
    std::unique_ptr<THeadingScratch> FOwnHeading;

private:
    void Reach(const TKindSet& Over);
    bool FLeaveToken = false;
};

namespace mirvane::source {
// What one file's parse remembers across its class heads. A class met again
// in the same text must start with all its members stale; after the first
// head only what the previous bodies found is valid, so only those are
// marked again (marking the whole class each time makes a file of many
// heads quadratic).
struct TPascalParseRun {
    std::unordered_map<TClassDescription*, std::vector<TCodeObject*>> Found;
};
}  // namespace mirvane::source

class TPascalClassFinderParser : public TPascalBaseParser {
public:
    TPascalClassFinderParser(TPascalBaseParser* Parent, const std::string& AFileName, TClasslist* AClassList);
    ~TPascalClassFinderParser() override;

    // With the cursor on an identifier: "Name = [packed] class|interface|
    // dispinterface [(Ancestors)]" registers the class and reads its body.
    void ParseTypeDeclaration();

    std::string FileName;
    TClasslist* ClassList;  // not owned
    std::unique_ptr<TStringList> AncestorNames;

protected:
    mirvane::source::TPascalParseRun* FRun;  // the root parser's

private:
    std::unique_ptr<mirvane::source::TPascalParseRun> FOwnRun;
};

class TPascalFileParser : public TPascalClassFinderParser {
public:
    // Stream holds the text followed by one NUL (the parser threads append
    // it); a stream without it is parsed from a terminated copy.
    TPascalFileParser(const std::string& AFileName, TCustomMemoryStream* AStream, TClasslist* AClassList);
    // The same over a text of Length bytes with Text[Length] a NUL; the
    // text must outlive the parser.
    TPascalFileParser(const std::string& AFileName, const char* AText, int32_t ALength, TClasslist* AClassList);
    ~TPascalFileParser() override;

    // The base run, then Includes is filled.
    void Run();
    void ParseToken() override;
    // "procedure"/"function" of the interface part: a global routine.
    void ParseRoutine();
    // "{$I name}" and "{$INCLUDE name}" add the name to Includes.
    void ReadIncludeDirective();

    std::unique_ptr<TStringList> Includes;  // sorted, duplicates ignored
    TCustomMemoryStream* Stream;            // not owned
    bool InImplementation = false;
    bool ParseImplementation = true;
    // The statements the file level passes without a look are read as
    // text, not as tokens. Off: the whole text is tokenized first and
    // passed token by token (the reference the quick pass must match).
    bool QuickPass = true;

private:
    void EnterImplementation();
    // Steps over the tokens that the file level passes without a look (all
    // but "Name =", the routine words of the interface part, "implementation"
    // and compiler directives), as the run would one by one.
    void PassIdle();
    enum : uint8_t { kIdleSkip = 1, kIdleSpecial = 2, kIdleStop = 4, kIdleRoutine = 8, kIdleWord = 16 };
    std::array<uint8_t, 256> FIdleClasses{};  // PassIdle's view of each kind
    // The words that stop the pass, outside and inside the implementation
    // part, for the tokenizer's pass over text.
    TKindSet FStopWords[2];
    std::string FTerminated;  // the copy for a stream without its NUL
    // The names as met; sorted into Includes at the end of the run, since a
    // sorted insert per directive makes a file of many of them quadratic.
    std::vector<std::string> FIncludeNames;
};

class TPascalClassParser : public TPascalClassFinderParser {
public:
    TPascalClassParser(TPascalBaseParser* Parent, TClassDescription* AParsedClass, TClasslist* AClassList,
                       const std::string& AFileName);
    ~TPascalClassParser() override;

    void ParseToken() override;
    void ParseMethod();
    void ApplyDirective(int32_t K);
    void ParseVisibility();
    void ParseFields();
    void ParseProperty();
    // A specifier's value from the cursor: the token, with a sign in front
    // of it joined to the number or name behind.
    std::string SignedValue();
    void ParseGuid();

    TClassDescription* ParsedClass;              // not owned
    TMethodDescription* CurrentMethod = nullptr;  // directives apply to it
    TFieldDescription* CurrentProperty = nullptr;
    uint8_t Visibility = 3;                       // published

private:
    void Found(TCodeObject* Member);
    void SetRecord(TPositionRecord& Record, int32_t StartPos, int32_t StartLine);
};

// The entry for one Pascal file: parses Text (the file's content; its NUL
// terminator is std::string's own) into ClassList under the name FileName,
// with declaration ranges when RecordPositions is set and the
// implementation part when ParseImplementation is set, and appends the
// include names to Includes when given.
void ParsePascalText(TClasslist* ClassList, const std::string& FileName, const std::string& Text,
                     bool RecordPositions, bool ParseImplementation, TStrings* Includes);
// The same for the Length bytes at Text, followed by a NUL.
void ParsePascalText(TClasslist* ClassList, const std::string& FileName, const char* Text, size_t Length,
                     bool RecordPositions, bool ParseImplementation, TStrings* Includes);
