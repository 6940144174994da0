// Marker comments in the user's sources: where new method implementations
// go, and the brackets and includes of description comments. Composing a
// marker for insertion, recognising a comment as one, finding markers in a
// text, and the insertion point of a new method implementation.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/source/Tokenizer.h"
#include "vcl/Classes.h"

// Marker kinds; 0 is no marker.
enum : int {
    mkNoMarker = 0,
    mkInsertEnd = 1,          // "Marker(Insert_End)"
    mkClassMarkerMethod = 2,  // "ClassMarker_Method(<class>)"
    mkMethodMarker = 3,       // "Method_Marker(<class>.<method>)"
    mkDescBegin = 4,          // "MV_Desc_Begin(<symbol>)"
    mkDescEnd = 5,            // "MV_Desc_End"
    mkDescInclude = 6,        // "MV_Desc_Include(<file>)"
};

struct TMarkerWord {
    const char* Word;
    const char* Format;  // the argument's format, "" for none
};
// Indexed by kind (row 0 is no marker).
extern const std::array<TMarkerWord, 7> MarkerWords;

// Comment styles: 0 "//", 1 "(* *)", 2 "{ }" for Pascal; 3 "//", 4 "/* */"
// for C++.
inline constexpr int MarkerStyleCount = 5;
extern const std::array<const char*, MarkerStyleCount> MarkerCommentOpeners;
extern const std::array<const char*, MarkerStyleCount> MarkerCommentClosers;

// The comment text of a marker, without a line break: opener, word, the
// argument in its format when the kind takes one, closer. A style outside
// 0-4 is written as "//", which both languages read as a comment; a kind
// outside 1-6 gives "".
std::string BuildMarker(int Kind, int Style, const std::string& Argument);
// The style the settings give for inserted markers in a file of the
// language (0 Pascal, else C++); a stored value that names no style of that
// language gives the language's default (0 and 3).
int MarkerCommentStyle(int Language);

// The kind 0-6 of a comment text; Argument gets the marker's argument (empty
// for kinds 1 and 5, untouched for 0). With StripDelimiters the comment's
// delimiters are removed first.
int RecognizeMarker(const std::string& Text, std::string& Argument, bool StripDelimiters);

// Scans one source text for marker comments. The text is the stream's
// content (a NUL at its end is not part of it); the finder keeps its own
// NUL-terminated copy, so the stream may change afterwards.
class TMarkerPositionFinder : public TObject {
public:
    TMarkerPositionFinder(TTokenizerClass TokenizerClass, TStream* Stream);
    ~TMarkerPositionFinder() override;

    // The offset of the next marker comment's first character, or -1 when
    // no further marker follows. Line then holds the tokenizer's line
    // counter behind the comment: the line after a line comment, the line
    // on which a block comment ends.
    int32_t FindNext(int& Kind, std::string& Argument);

    std::unique_ptr<TTokenizer> Tokenizer;
    int32_t Line = 0;

private:
    std::string FText;
};

// The reported line of the first marker of Kind whose argument equals
// Argument in any case (any argument when Argument is empty), or -1.
// Language 0 reads Pascal, every other value C++.
int32_t FindMarker(int Language, TStream* Stream, int Kind, const std::string& Argument);
// Where the implementation of a new method MethodName of ClassName goes:
// the offset of the first qualifying marker (a ClassMarker_Method of the
// class, any Marker(Insert_End), or with Sorted a Method_Marker of the class
// whose method name is not below MethodName, which sets SortedHit), or -1.
int32_t FindMethodInsertPos(int Language, TStream* Stream, const std::string& ClassName,
                            const std::string& MethodName, bool Sorted, bool& SortedHit);

// Removes each backslash that only blanks follow up to the end of its line,
// with those blanks and the line break (CR LF, CR or LF).
std::string JoinContinuedLines(const std::string& Text);
