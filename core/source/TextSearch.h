// The word search of the text finders: Quick Search (Sunday's variant of
// Boyer-Moore, shifting by the character behind the window) over byte
// codes, either as they stand or through a fold table. The finders keep the
// search state in their own fields; these operate on it.
#pragma once

#include <cstdint>
#include <string>

class TTokenizer;

namespace mirvane::source {

// Codes as they stand: a case-sensitive search.
struct TSameCode {
    unsigned char operator()(unsigned char C) const { return C; }
};

// Codes through a table of 256 entries: a search that ignores what the
// table folds together.
struct TFoldedCode {
    const unsigned char* Table;
    unsigned char operator()(unsigned char C) const { return Table[C]; }
};

// Where a finder over tokenizer T stops: the text's length, but never past
// the end token's start (a NUL inside the text ends the search there).
int32_t SearchLimit(const TTokenizer& T);

// The length of a search pattern for Word: 0 (it finds nothing) for an
// empty word or one longer than MaxLength, whose cut prefix would report
// places where the word does not stand.
inline int32_t PatternLength(const std::string& Word, int32_t MaxLength) {
    return Word.empty() || Word.size() > static_cast<size_t>(MaxLength) ? 0 : static_cast<int32_t>(Word.size());
}

// The shift table of a pattern of Length codes (0: all shifts 1).
inline void FillShifts(const unsigned char* Pattern, int32_t Length, int32_t (&Shift)[256]) {
    for (int32_t& shift : Shift) shift = Length + 1;
    for (int32_t i = 0; i < Length; ++i) Shift[Pattern[i]] = Length - i;
}

// The offset of the next occurrence of the Length codes of Pattern (1 or
// more) in Text[0..TextLength) whose window ends after Position, or -1.
// Position is the last character of the window found, or TextLength when
// nothing more is found. Text[TextLength] must be readable.
template <class Code>
int32_t SearchNext(const unsigned char* Text, int32_t TextLength, int32_t& Position, const unsigned char* Pattern,
                   int32_t Length, const int32_t (&Shift)[256], Code Fold) {
    const int32_t last = Length - 1;
    // 64-bit so that a shift near the largest text cannot wrap.
    int64_t position = static_cast<int64_t>(Position) + Length;
    while (position < TextLength) {
        const unsigned char* window = Text + position - last;
        int32_t i = last;
        while (i >= 0 && Fold(window[i]) == Pattern[i]) --i;
        if (i < 0) {
            Position = static_cast<int32_t>(position);
            return Position - last;
        }
        // The character behind the window is at most the one at
        // TextLength, which is readable (the NUL or a character before it).
        position += Shift[Fold(Text[position + 1])];
    }
    Position = TextLength;
    return -1;
}

// Whether a search has nothing more to find.
inline bool SearchAtEnd(bool Usable, int32_t Position, int32_t TextLength, int32_t Length) {
    return !Usable || Position >= TextLength - 1 || Length > TextLength;
}

}  // namespace mirvane::source
