// The C++ parser base, the class-head logic and the file-level parser.
//
// A forgiving recogniser over the tokens of one C++ text: no preprocessor
// (every #if branch is read, macros are not expanded), nothing is reported,
// and whatever is not recognised is stepped over. It fills a TClasslist with
// classes, structs and template classes (ancestors, members, nested classes)
// and with global function prototypes, and lists the quoted #include names.
// Class bodies are read by TCPPClassParser (CPPClassParser.h), which a class
// head starts on the same tokenizer: the cursor is shared, so the body
// parser continues where the head stands and the head continues where the
// body stopped (one token past its "}").
//
// The caller holds the model lock when other threads may touch the model.
// Any input ends the parse in time linear in its length: groups are read
// iteratively, and class bodies nest at most mirvane::model::kMaxNesting
// deep (a deeper body is skipped as a balanced block and not registered).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/source/CPPTokenizer.h"

class TClasslist;
class TClassDescription;
class TCodeObject;
class TCustomMemoryStream;
class TMethodDescription;
class TMethodDescriptionList;
class TParameterList;
class TStringList;
class TStrings;

namespace mirvane::cppparse {
class TParseState;  // what one parse shares between its parsers
}  // namespace mirvane::cppparse

// A cursor position of a tokenizer: restoring it puts the index, the token
// visited last, the line and the direction back together, so that line
// counting stays right when the same tokens are visited again.
struct TCPPCursor {
    int32_t Index = 0;
    int32_t LastVisited = -1;
    int32_t Line = 1;
    bool Forward = true;
};

// What the declaration scan collected (file-level declarations and class
// members share it).
struct TCPPDeclaration {
    std::string TypeText;
    std::string Name;
    std::string ParamText;
    std::string ArraySuffix;  // members: "[10][2]"
    TKindSet Modifiers;       // kinds of CPPModifierKinds met
    bool IsFunction = false;
    bool IsList = false;      // members: "a, b" declarators
    bool IsOperator = false;
    bool Tilde = false;       // members: a "~" was met
    int32_t StartPos = 0;
    int32_t StartLine = 0;
};

class TCPPBaseParser {
public:
    // With a parent, shares its tokenizer (and cursor) and its parse state;
    // without one, creates an own tokenizer.
    explicit TCPPBaseParser(TCPPBaseParser* Parent);
    virtual ~TCPPBaseParser();
    TCPPBaseParser(const TCPPBaseParser&) = delete;
    TCPPBaseParser& operator=(const TCPPBaseParser&) = delete;

    // Handles the current token.
    virtual void ParseToken() = 0;

    // While not Terminated and not at the end: ParseToken, then Next.
    void Parse();

    // With the cursor on Open ("{", "<", "(" or "["): reads to the matching
    // partner; answers whether the group closed (the cursor is then on the
    // closing token, which is not in Text). Any other Open answers False at
    // once. With Collect, Text gets the inner text, each run of blanks and
    // line breaks as one blank, comments dropped.
    bool ReadBalanced(int32_t Open, std::string& Text, bool Collect);
    bool SkipBalanced(int32_t Open);
    // Steps to the first token of one of the kinds, passing "{", "(" and "["
    // groups whole (a group's closing kind counts when it is in Kinds);
    // answers the kind found, cppUnknown (206) at the end of the text.
    int32_t SkipToOneOf(const TKindSet& Kinds);
    // The text from the cursor up to, not including, the first Stop token
    // outside "{", "(" and "[" groups (or the end), blanks folded, comments
    // dropped.
    void ReadUntil(int32_t Stop, std::string& Text);
    // From a directive token to the end of its line (line breaks behind a
    // backslash continue it): the cursor stays on that line break, on a
    // line comment or at the end.
    void SkipDirectiveLine();
    // The current token is an identifier naming one of the known framework
    // macros (exact, case-sensitive).
    bool IsKnownMacro();
    // Passes the macro name and any number of argument lists behind it; the
    // cursor ends on the call's last token.
    void SkipMacroCall();
    // Sets the directive bits of the calling-convention, "virtual" and
    // "inline" modifiers in Kinds.
    static void ApplyModifiers(TMethodDescription* Routine, const TKindSet& Kinds);
    static void ApplyModifiers(uint16_t& Directives, const TKindSet& Kinds);

    TCPPCursor SaveCursor() const;
    void RestoreCursor(const TCPPCursor& Cursor);

    TCPPTokenizer* Tokenizer() const { return FTokenizer; }

    bool Terminated = false;
    bool RecordPositions = false;

protected:
    // The text of token I without copying (empty for the end token).
    std::string_view TokenView(int32_t I) const { return FTokenizer->TokenView(I); }
    std::string_view CurrentView() const { return TokenView(FTokenizer->Index); }
    // NextOverComments; answers whether comments were passed on the way.
    bool Advance();
    // NextOverComments; answers whether a comment passed on the way stands
    // between two words (so that they must not run together).
    bool AdvanceSeparating();
    // Appends the inner text of the group at the cursor (see ReadBalanced).
    bool CollectBalanced(int32_t Open, std::string* Text);

    TCPPTokenizer* FTokenizer;  // own or the parent's
    mirvane::cppparse::TParseState* FState;  // own or the parent's

private:
    std::unique_ptr<TCPPTokenizer> FOwnTokenizer;
    std::unique_ptr<mirvane::cppparse::TParseState> FOwnState;
};

class TCPPClassFinderParser : public TCPPBaseParser {
public:
    TCPPClassFinderParser(TCPPBaseParser* Parent, const std::string& AFileName, TClasslist* AClassList);
    ~TCPPClassFinderParser() override;

    // "template": a "<" group behind it becomes TemplateArgs, and the next
    // "class" takes it.
    void ParseTemplate();
    // With the cursor on "class" (Kind 0) or "struct" (Kind 4): answers the
    // registered class when its body was parsed (the cursor then stands one
    // token past its "}"), else nil. OuterClass is nil at file level.
    TClassDescription* ParseClassHead(TClassDescription* OuterClass, uint8_t Kind);

    std::string FileName;
    TClasslist* ClassList;  // not owned
    std::string TemplateArgs;
    bool TemplatePending = false;

protected:
    // The declaration scan from the current token. Member selects the
    // class-body rules ("[" groups and "[]" go to the array suffix, "~" is
    // noted, "{" and "{}" are type tokens); file level ends on them.
    void ScanDeclaration(TCPPDeclaration& D, bool Member);
    // The declarators of one declaration ("a, *b, c[2]") as fields of the
    // class, as TFieldDescriptionList::AddCppFields gives them.
    void AddDeclaratorFields(TClassDescription* Class, const std::string& Declarators, const std::string& TypeText,
                             uint8_t Visibility, int32_t StartPos, int32_t StartLine, int32_t EndPos,
                             int32_t EndLine);
    // Notes a member that the body of Class found again or added, so that
    // the next head of Class in this parse marks only those stale.
    void Touch(TClassDescription* Class, TCodeObject* Member);
    // The model's AddMethod (found again by name and parameter types, or
    // added behind the equal names); a new member takes Params over.
    TMethodDescription* AddMethod(TMethodDescriptionList* List, const std::string& Name, TParameterList&& Params,
                                  uint8_t Kind, uint8_t Visibility, const std::string& ResultType);
    // Parses a C++ argument-list text into Params.
    static void ParseParameterText(const std::string& Text, TParameterList& Params);
};

class TCPPFileParser : public TCPPClassFinderParser {
public:
    // Stream holds the text followed by one NUL (the parser thread appends
    // it); its memory must outlive the parser. A stream without the NUL is
    // copied with one.
    TCPPFileParser(const std::string& AFileName, TCustomMemoryStream* Stream, TClasslist* AClassList);
    // The same over a text of Length bytes that Text[Length] ends with NUL.
    TCPPFileParser(const std::string& AFileName, const char* Text, int32_t Length, TClasslist* AClassList);
    ~TCPPFileParser() override;

    // Parses the whole text from token 0; Includes is filled at the end.
    void Parse();
    void ParseToken() override;
    // Registers a function prototype met at file level.
    void ParseGlobalDeclaration();

    std::unique_ptr<TStringList> Includes;  // sorted, duplicates ignored
    bool ExternPending = false;

private:
    void SetSource(const char* Text, int64_t Length);
    std::string FTextCopy;                   // only for a text without its NUL
    // The names as met; sorted into Includes at the end, since a sorted
    // insert per line would make a file of many includes quadratic.
    std::vector<std::string> FIncludeNames;
};

// The entry for one C++ file: parses Text (the file's content; its NUL
// terminator is std::string's own) into ClassList under the name FileName,
// with declaration ranges when RecordPositions is set, and appends the
// quoted #include names to Includes when given. C++ has no option for
// implementation parts: function bodies are never read.
void ParseCPPText(TClasslist* ClassList, const std::string& FileName, const std::string& Text,
                  bool RecordPositions, TStrings* Includes);
// The same for the Length bytes at Text, followed by a NUL (a buffer that
// a tool reads file after file into, kept at its largest size).
void ParseCPPText(TClasslist* ClassList, const std::string& FileName, const char* Text, size_t Length,
                  bool RecordPositions, TStrings* Includes);
