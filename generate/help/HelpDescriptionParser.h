// Description comments in Pascal and C++ sources: the readers that take
// them out of a text, the description of one symbol with its directives
// expanded, and the list of descriptions by symbol that the help export
// fills from sources and extra text files.
//
// A description runs from a comment "MV_Desc_Begin(<symbol>)" to a comment
// "MV_Desc_End"; its text is the inner texts of the comments between them,
// joined. "MV_Desc_Include(<file>)" outside a description names a further
// file to read. Inside the text, "<%" tag "%>" directives: INCLUDE <file>,
// SEEALSO <a, b, ...>, EXAMPLE; every other tag stays as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/source/Tokenizer.h"
#include "vcl/Classes.h"

class TDescriptionList;

// One step of a walk over the directive tags of Text, from Pos on: when the
// rest holds "<%" before its first "%>", Before := the text up to the first
// "<%", Tag := the text between it and that "%>", Pos := behind the "%>",
// and the answer is true; otherwise Before := the whole rest, Tag := empty,
// Pos := the end of Text, false. The views point into Text.
bool NextDirectiveTag(std::string_view Text, size_t& Pos, std::string_view& Before, std::string_view& Tag);
// The same step on a string that holds the rest: Rest := what follows the
// tag (empty when there is none).
void SplitDirectiveTag(std::string& Rest, std::string& Tag, std::string& Before);

// Reads a file only when it is a regular one (a folder, a device or a pipe
// is never opened for reading); the name may hold either separator and is
// found in any letter case. False when there is no such file or it cannot
// be read.
bool ReadRegularFile(const std::string& FileName, std::string& Bytes);
// A name from a marker or a directive, relative to the folder of the file
// that holds it unless it is absolute; empty for an empty name.
std::string ResolveDescriptionFile(const std::string& HolderFileName, const std::string& Name);

class TDescription : public TObject {
public:
    TDescription();
    ~TDescription() override;

    // Replaces the directives of Text: an INCLUDE of an existing regular
    // file by its content (names relative to BaseFileName's folder), a
    // SEEALSO with items by nothing (the items go to SeeAlso); then the
    // first "<%EXAMPLE%>" (any case) splits off the example.
    void ExpandDirectives(const std::string& BaseFileName);
    void ExpandDirectives() { ExpandDirectives(FileName); }
    // A description given by a whole text file: when the file can be read,
    // everything is replaced by its content, expanded; otherwise nothing
    // changes. Answers whether the file was read.
    bool LoadTextFromFile(const std::string& AFileName);
    // Text and Example blank and no see-also entry.
    bool IsEmpty() const;

    int SeeAlsoCount() const { return SeeAlso->Count(); }
    std::string SeeAlsoItems(int Index) const { return SeeAlso->Strings(Index); }

    // Fields, in their documented order.
    std::unique_ptr<TStringList> SeeAlso;  // sorted, duplicates ignored
    int32_t StartLine = -1;                // line counter behind the begin marker
    int32_t EndLine = -1;                  // line counter behind the end marker
    std::string Symbol;
    std::string Text;
    std::string Example;
    std::string FileName;  // where the symbol was first described
};

// The descriptions by symbol, compared without regard to case; the list
// owns them. Looked up by hash; walked in symbol order (AnsiCompareText).
class TDescriptionList : public TObject {
public:
    TDescriptionList();
    ~TDescriptionList() override;
    TDescriptionList(const TDescriptionList&) = delete;
    TDescriptionList& operator=(const TDescriptionList&) = delete;

    // Reads the descriptions of a source text in the language (0 Pascal,
    // 1 C++; any other reads nothing and answers false). The stream is read
    // from its start and left as it was; include markers go to Includes
    // when it is given.
    bool ParseStream(int Language, TStream* Stream, TStrings* Includes, const std::string& FileName,
                     bool ClearFirst);
    // Reads a source file (its language from its extension) and then the
    // files its include markers name, relative to its folder, without their
    // own includes. False when the file cannot be read.
    bool LoadFromSourceFile(const std::string& FileName, bool ClearFirst);
    void Clear();

    TDescription* Find(const std::string& Symbol) const;
    TDescription* FindOrAdd(const std::string& Symbol, const std::string& FileName);
    // FindOrAdd, then the text file as the description's text.
    TDescription* AddTextFile(const std::string& Symbol, const std::string& FileName);

    int Count() const { return static_cast<int>(FItems.size()); }
    // The descriptions in symbol order; valid until the next change.
    const std::vector<TDescription*>& Sorted() const;

private:
    std::vector<std::unique_ptr<TDescription>> FItems;        // in the order added
    std::unordered_map<std::string, TDescription*> FBySymbol;  // by the symbol in upper case
    mutable std::vector<TDescription*> FSorted;
    mutable bool FSortedValid = true;
};

// The reader of one stream. This base reads nothing; the language readers
// walk the comments of their tokenizer.
class TAbstractHelpDescriptionParser : public TObject {
public:
    TAbstractHelpDescriptionParser(TStream* Stream, TStrings* AIncludes, const std::string& AFileName,
                                   TDescriptionList* ADescriptions);
    ~TAbstractHelpDescriptionParser() override;

    // Virtual operations, in their documented order.
    virtual void ProcessComment(const std::string& Text);
    virtual bool AtEnd();
    // The inner text of the next comment (empty at the end).
    virtual void NextComment(std::string& Text);
    virtual int32_t GetCommentLine();
    virtual int32_t GetCurrentLine();
    virtual void Parse();

    std::string FileName;
    TDescriptionList* Descriptions;  // not owned
    TDescription* Current = nullptr;  // the open description
    TStrings* Includes;               // receives include names; may be nil

private:
    void CloseCurrent();
};

// What both language readers share: a tokenizer over their own
// NUL-terminated copy of the stream's text.
class TTokenHelpDescriptionParser : public TAbstractHelpDescriptionParser {
public:
    TTokenHelpDescriptionParser(TTokenizerClass TokenizerClass, TStream* Stream, TStrings* AIncludes,
                                const std::string& AFileName, TDescriptionList* ADescriptions);
    ~TTokenHelpDescriptionParser() override;

    bool AtEnd() override;
    void NextComment(std::string& Text) override;
    int32_t GetCommentLine() override { return CommentLine; }
    int32_t GetCurrentLine() override { return Tokenizer->Line; }

    std::unique_ptr<TTokenizer> Tokenizer;
    int32_t CommentLine = -1;  // line counter behind the last comment

private:
    std::string FText;
};

class TPascalHelpDescriptionParser : public TTokenHelpDescriptionParser {
public:
    TPascalHelpDescriptionParser(TStream* Stream, TStrings* AIncludes, const std::string& AFileName,
                                 TDescriptionList* ADescriptions);
};

class TCppHelpDescriptionParser : public TTokenHelpDescriptionParser {
public:
    TCppHelpDescriptionParser(TStream* Stream, TStrings* AIncludes, const std::string& AFileName,
                              TDescriptionList* ADescriptions);
};

// The inner text of a comment token: its delimiters removed, only those
// that are there (a comment left open at the end of the text has no
// closer).
std::string CommentInnerText(const std::string& Token);
