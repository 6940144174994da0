/*
 * Finds the heading of a method or routine in tokenized Pascal or C++ text, and the place for
 * global code in a Pascal text. A search sets its word as the pattern, maps each offset it gets to
 * a token and then tests the neighbouring tokens, stepping over skipped kinds without moving the
 * cursor. The routine searches take the first occurrence that passes; the insert point takes the
 * last. The pattern state and the tokenizer's cursor are shared, so a new search discards the
 * previous one, and a successful one leaves the cursor at its find.
 */
#include "core/source/CodeFinder.h"

#include "core/model/MethodDescription.h"
#include "core/util/TextScan.h"
#include "vcl/SysUtils.h"

namespace {
using mirvane::text::IsIdentChar;

// Compared with the kinds the Pascal tokenizer reports, so they have to stay in step with its
// numbering.
constexpr int32_t kPasDot = 136;
constexpr int32_t kPasConstructor = 17;
constexpr int32_t kPasDestructor = 18;
constexpr int32_t kPasFunction = 31;
constexpr int32_t kPasProcedure = 51;

// These must equal the kinds in CPPKeywords and CPPSymbols: a renumbering there would still
// compile here but match other tokens. "{}" and "()" are single tokens with their own kinds, so
// they are tested beside "{" and "(".
constexpr int32_t kCppConst = 26;
constexpr int32_t kCppLBrace = 146;
constexpr int32_t kCppBraces = 147;
constexpr int32_t kCppScope = 151;
constexpr int32_t kCppLParen = 191;
constexpr int32_t kCppRParen = 190;
constexpr int32_t kCppParens = 192;
constexpr int32_t kCppLBracket = 200;
constexpr int32_t kCppRBracket = 199;
constexpr int32_t kCppSemicolon = 194;
constexpr int32_t kCppTilde = 207;

// The token before I that Prev would reach, or -1 at the start.
int32_t PrevSignificant(const TTokenizer& T, int32_t I) {
    while (I > 0) {
        --I;
        if (!T.SkipKinds.Contains(T.TokenKind(I))) return I;
    }
    return -1;
}


bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A C++ type text as the compiler reads it: blanks count only where they
// keep two words apart, and there as one ("char *" is "char*", "unsigned
// int" is not "unsignedint").
std::string TypeKey(const std::string& Type) {
    std::string key;
    bool blank = false;
    for (char c : Type) {
        if (IsBlank(c)) {
            blank = true;
            continue;
        }
        // The blank is written only once the next character is known, which drops leading and
        // trailing blanks and folds runs into one. In "unsigned  int" the "d" and "i" are both
        // word characters, so one blank stays; in "char *" the "*" is not, so the key is "char*".
        if (blank && !key.empty() && IsIdentChar(key.back()) && IsIdentChar(c)) key += ' ';
        key += c;
        blank = false;
    }
    return key;
}

// None of these words can name a parameter. Where the name is expected, one of them is therefore
// part of the type and must stay in the key, as "int" in "unsigned int[3]" or "const" in
// "(*const)".
bool IsBuiltinTypeWord(const std::string& Word) {
    static const char* const kWords[] = {"void",  "bool",   "char",     "wchar_t", "short",    "int",
                                         "long",  "signed", "unsigned", "float",   "double",   "const",
                                         "volatile", "__int8", "__int16", "__int32", "__int64"};
    for (const char* w : kWords)
        if (Word == w) return true;
    return false;
}

// The parameter name that the list's splitting leaves inside an array or
// function pointer type ("int a[10]", "void (*cb)(int)") is cut out of the
// key: a declaration and its definition may name it apart.
std::string WithoutDeclaratorName(const std::string& Key) {
    int angle = 0;
    for (size_t i = 0; i < Key.size(); ++i) {
        const char c = Key[i];
        // Brackets inside template arguments belong to an argument's type, not to the declarator,
        // so nothing is cut while the depth is above 0: "TList<int[3]>" stays whole.
        if (c == '<') ++angle;
        if (c == '>' && angle > 0) --angle;
        if (angle > 0) continue;
        if (c == '(') {
            // "(*name)", "(&name)", "(*const name)", "(TFoo::*name)"
            size_t j = i + 1;
            while (j < Key.size() && (IsIdentChar(Key[j]) || Key[j] == ':')) ++j;
            // Without a "*" or "&" behind the optional qualifier this parenthesis holds no
            // declarator name, and the scan goes on with the next character.
            if (j >= Key.size() || (Key[j] != '*' && Key[j] != '&')) continue;
            while (j < Key.size() && (Key[j] == '*' || Key[j] == '&')) ++j;
            // The name is looked for backwards from the first ")". In "void(*cb)(int)" j is 6 and
            // nameEnd 8, so "cb" is cut and "void(*)(int)" remains.
            size_t nameEnd = Key.find(')', j);
            if (nameEnd == std::string::npos) return Key;
            size_t nameStart = nameEnd;
            while (nameStart > j && IsIdentChar(Key[nameStart - 1])) --nameStart;
            // Nothing to cut: either no word stands before the ")", as in "(*)" or "(*a[3])", or
            // the word is part of the type.
            if (nameStart == nameEnd || IsBuiltinTypeWord(Key.substr(nameStart, nameEnd - nameStart))) return Key;
            if (nameStart > j && Key[nameStart - 1] != ' ') return Key;  // not a lone word
            // The blank before the name goes with it, so that "(*const name)" gives the same key
            // as the unnamed "(*const)".
            const size_t cut = nameStart > j ? nameStart - 1 : nameStart;
            return Key.substr(0, cut) + Key.substr(nameEnd);
        }
        if (c == '[') {
            // The name is the word directly before the first "[". For "int a[10]" i is 5 and
            // nameStart 4, the blank at 3 goes too, and the key becomes "int[10]". Further
            // dimensions are kept as they stand: "int a[2][3]" gives "int[2][3]".
            size_t nameStart = i;
            while (nameStart > 0 && IsIdentChar(Key[nameStart - 1])) --nameStart;
            // No word before the bracket, as in "char*[4]", or the word starts the key and so is
            // the type itself, as in "TFoo[3]".
            if (nameStart == i || nameStart == 0) return Key;  // unnamed
            if (IsBuiltinTypeWord(Key.substr(nameStart, i - nameStart))) return Key;
            if (nameStart >= 1 && Key[nameStart - 1] == ':') return Key;  // a qualified type name
            // After a "*" there is no blank to remove: "char*a[2]" becomes "char*[2]".
            const size_t cut = Key[nameStart - 1] == ' ' ? nameStart - 1 : nameStart;
            return Key.substr(0, cut) + Key.substr(i);
        }
    }
    return Key;
}

// The parameter types of a C++ list in that form; a lone unnamed "void"
// is the empty list it means.
std::vector<std::string> TypeKeys(const TParameterList& List) {
    std::vector<std::string> keys;
    for (int i = 0; i < List.Count(); ++i) keys.push_back(WithoutDeclaratorName(TypeKey(List.Items(i)->ParamType)));
    // Only the exact key "void" counts as empty; "void*" is a different key and remains a
    // parameter.
    if (keys.size() == 1 && keys[0] == "void" && List.Items(0)->Name.empty()) keys.clear();
    return keys;
}

}  // namespace

// ---------------------------------------------------------------------------
// Pascal

bool TPascalCodeFinder::IsWholeToken(int32_t P, int32_t I, const std::string& UpperWord) const {
    const TPascalTokenizer& t = *Tokenizer;
    // The last token is refused because the length test below needs the start of token I + 1. An
    // offset inside a longer token, such as a word within a comment or string, fails on the start.
    if (I < 0 || I >= t.LastIndex() || t.TokenStart(I) != P) return false;
    // The length is taken from the two starts, so the token's text is fetched only when its size
    // already fits.
    if (t.TokenStart(I + 1) - P != static_cast<int32_t>(UpperWord.size())) return false;
    return UpperCase(t.TokenText(I)) == UpperWord;
}

// Walks back to the token behind the nearest line break, or to token 0. The result can lie before
// the heading word: for "class procedure TFoo.Bar" at the start of a line it is "class".
int32_t TPascalCodeFinder::LineStart(int32_t I, bool StopAtLineComment) const {
    const TPascalTokenizer& t = *Tokenizer;
    int32_t l = I;
    while (l > 0) {
        const int32_t kind = t.TokenKind(l - 1);
        if (kind == tkLineBreak || (StopAtLineComment && kind == pasLineComment)) break;
        --l;
    }
    return l;
}

// The -1 of a failed search is passed on, so the Line and Position variants can convert a result
// without testing it first.
int32_t TPascalCodeFinder::LineOf(int32_t I) const { return I < 0 ? -1 : Tokenizer->LineOfToken(I); }
int32_t TPascalCodeFinder::PositionOf(int32_t I) const { return I < 0 ? -1 : Tokenizer->TokenStart(I); }

int32_t TPascalCodeFinder::FindMethodImplementation(const std::string& ClassName, const std::string& MethodName) {
    if (ClassName.empty() || MethodName.empty()) return -1;
    const std::string className = UpperCase(ClassName);
    const std::string methodName = UpperCase(MethodName);
    SetPattern(methodName);
    TPascalTokenizer& t = *Tokenizer;
    while (!AtEnd()) {
        const int32_t p = FindNext();
        // A miss does not end the search by itself; the loop condition asks AtEnd again.
        if (p < 0) continue;
        const int32_t i = t.IndexOfPosition(p);
        if (i <= 0 || !IsWholeToken(p, i, methodName)) continue;
        // The heading is read backwards from the name: for "procedure TFoo.Bar" the tokens are
        // ".", "TFoo" and "procedure". All comparisons of names use upper case, as Pascal ignores
        // case.
        const int32_t dot = PrevSignificant(t, i);
        if (dot < 0 || t.TokenKind(dot) != kPasDot) continue;
        const int32_t owner = PrevSignificant(t, dot);
        if (owner < 0 || !PascalIdentifierKinds.Contains(t.TokenKind(owner)) ||
            UpperCase(t.TokenText(owner)) != className)
            continue;
        const int32_t head = PrevSignificant(t, owner);
        if (head < 0) continue;
        const int32_t kind = t.TokenKind(head);
        // The routine word must stand directly before the class name. This rejects a plain use
        // such as "TFoo.Bar" inside a statement.
        if (kind != kPasConstructor && kind != kPasDestructor && kind != kPasFunction && kind != kPasProcedure)
            continue;
        // The first heading wins: parameters are not compared.
        t.SetIndex(i);
        // The cursor is left on the method name, while the result is the first token of its line.
        return LineStart(i, true);
    }
    return -1;
}

// The search runs afresh on each call and moves the cursor as FindMethodImplementation does; no
// earlier result is kept.
int32_t TPascalCodeFinder::FindMethodImplementationLine(const std::string& ClassName, const std::string& MethodName) {
    return LineOf(FindMethodImplementation(ClassName, MethodName));
}

int32_t TPascalCodeFinder::FindMethodImplementationPosition(const std::string& ClassName,
                                                            const std::string& MethodName) {
    return PositionOf(FindMethodImplementation(ClassName, MethodName));
}

int32_t TPascalCodeFinder::FindRoutineImplementation(const std::string& Name, int32_t First) {
    if (Name.empty()) return -1;
    const std::string name = UpperCase(Name);
    SetPattern(name);
    TPascalTokenizer& t = *Tokenizer;
    while (!AtEnd()) {
        const int32_t p = FindNext();
        if (p < 0) continue;
        const int32_t i = t.IndexOfPosition(p);
        // First lets a caller pass over an earlier heading of the same name, such as a declaration
        // ahead of the body.
        if (i < 1 || (First != -1 && i < First) || !IsWholeToken(p, i, name)) continue;
        const int32_t head = PrevSignificant(t, i);
        if (head < 0) continue;
        const int32_t kind = t.TokenKind(head);
        // The routine word must directly precede the name, so "procedure TFoo.Name" is no match:
        // there the token before "Name" is the dot.
        if (kind != kPasFunction && kind != kPasProcedure) continue;
        t.SetIndex(i);
        return LineStart(i, true);
    }
    return -1;
}

int32_t TPascalCodeFinder::FindRoutineImplementationLine(const std::string& Name) {
    return LineOf(FindRoutineImplementation(Name, FindImplementationToken()));
}

int32_t TPascalCodeFinder::FindRoutineImplementationPosition(const std::string& Name) {
    return PositionOf(FindRoutineImplementation(Name, FindImplementationToken()));
}

int32_t TPascalCodeFinder::FindGlobalInsertPoint(bool UseInitialization) {
    TPascalTokenizer& t = *Tokenizer;
    int32_t found = -1;  // the token of the last counting occurrence
    if (UseInitialization) {
        SetPattern("INITIALIZATION");
        while (!AtEnd()) {
            const int32_t p = FindNext();
            if (p < 0) continue;
            const int32_t i = t.IndexOfPosition(p);
            // The loop runs on after a hit, so the last occurrence wins.
            if (IsWholeToken(p, i, "INITIALIZATION")) found = i;
        }
    }
    // Reached when "initialization" was not asked for and also when it was asked for but does not
    // occur.
    if (found == -1) {
        SetPattern("END");
        while (!AtEnd()) {
            const int32_t p = FindNext();
            if (p < 0) continue;
            const int32_t i = t.IndexOfPosition(p);
            if (!IsWholeToken(p, i, "END")) continue;
            // Blanks, line breaks and comments may stand between "end" and the dot. IsWholeToken
            // has ensured that i is below the last index, so next is a valid token even when the
            // loop stops at the end.
            int32_t next = i + 1;
            while (next < t.LastIndex() && t.SkipKinds.Contains(t.TokenKind(next))) ++next;
            if (t.TokenKind(next) == kPasDot) found = i;
        }
    }
    if (found == -1) return -1;
    t.SetIndex(found);
    // Only line breaks stop here: a line comment above the insert line is
    // taken into it.
    return LineStart(found, false);
}

int32_t TPascalCodeFinder::FindGlobalInsertPosition(bool UseInitialization) {
    return PositionOf(FindGlobalInsertPoint(UseInitialization));
}

// ---------------------------------------------------------------------------
// C++

void TCppCodeFinder::Prepare() {
    // The tables describe the text as it is at the first call and are never rebuilt, so SetText
    // has to come first. The flag is set before the count test, so a tokenizer without tokens
    // leaves both tables empty for good.
    if (FPrepared) return;
    FPrepared = true;
    const TCPPTokenizer& t = *Tokenizer;
    const int32_t count = t.LastIndex() + 1;
    if (count <= 0) return;
    FPartner.assign(static_cast<size_t>(count), -1);
    FStop.assign(static_cast<size_t>(count), -1);
    // Each bracket kind pairs with its own closer, as the parser reads them.
    std::vector<int32_t> parens, brackets;
    // One pass with a stack per bracket kind: a closer takes the most recent open one. A closer
    // without an opener is ignored, and an opener that never closes keeps -1. With separate stacks
    // a stray "[" in "( [ )" does not keep the parentheses from pairing.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t kind = t.TokenKind(i);
        if (kind == kCppLParen) {
            parens.push_back(i);
        } else if (kind == kCppRParen && !parens.empty()) {
            FPartner[static_cast<size_t>(parens.back())] = i;
            parens.pop_back();
        } else if (kind == kCppLBracket) {
            brackets.push_back(i);
        } else if (kind == kCppRBracket && !brackets.empty()) {
            FPartner[static_cast<size_t>(brackets.back())] = i;
            brackets.pop_back();
        }
    }
    // Runs backwards because each entry is copied from a later one, which must be filled already.
    // In ": a(1), b(2) {" the entry for ":" comes down from "{", and each "(" takes the entry of
    // the token behind its ")".
    for (int32_t i = count - 1; i >= 0; --i) {
        const int32_t kind = t.TokenKind(i);
        int32_t& stop = FStop[static_cast<size_t>(i)];
        if (kind == tkEnd)
            stop = -1;
        else if (kind == kCppLBrace || kind == kCppSemicolon)
            stop = i;
        else if (kind == kCppLParen || kind == kCppLBracket) {
            const int32_t partner = FPartner[static_cast<size_t>(i)];
            // An unclosed group, or one that ends the text, gives -1, and the tokens that lead
            // into it inherit that.
            stop = partner < 0 || partner + 1 >= count ? -1 : FStop[static_cast<size_t>(partner + 1)];
        } else
            stop = i + 1 < count ? FStop[static_cast<size_t>(i + 1)] : -1;
    }
}

int32_t TCppCodeFinder::NextSignificant(int32_t I) const {
    const TCPPTokenizer& t = *Tokenizer;
    const int32_t last = t.LastIndex();
    // At or past the end token the result is the end token, so callers can read a kind at the
    // result without a bounds test.
    if (I >= last) return last;
    do {
        ++I;
    } while (I < last && t.SkipKinds.Contains(t.TokenKind(I)));
    return I;
}

int32_t TCppCodeFinder::ParameterListEnd(int32_t Open) {
    const TCPPTokenizer& t = *Tokenizer;
    if (Open < 0 || Open > t.LastIndex()) return -1;
    const int32_t kind = t.TokenKind(Open);
    // "()" is its own closer. Open and Close are then equal, and ListMatches sees an empty list.
    if (kind == kCppParens) return Open;
    if (kind != kCppLParen) return -1;
    // Built only here and in FindFunctionImplementation, so a question that never meets a "(" does
    // not pay for the tables.
    Prepare();
    return FPartner[static_cast<size_t>(Open)];
}

bool TCppCodeFinder::ListMatches(int32_t Open, int32_t Close, const TParameterList* Wanted) const {
    if (!Wanted) return true;
    const TCPPTokenizer& t = *Tokenizer;
    // The inner text: blanks and line breaks as one blank, comments dropped
    // (a blank stays where a comment kept two words apart).
    std::string text;
    bool blank = false;
    bool comment = false;
    for (int32_t i = Open + 1; i < Close; ++i) {
        const int32_t kind = t.TokenKind(i);
        if (kind == tkBlanks || kind == tkLineBreak) {
            if (!blank) text += ' ';
            blank = true;
            continue;
        }
        if (kind == cppBlockComment || kind == cppLineComment) {
            comment = true;
            continue;
        }
        const std::string token = t.TokenText(i);
        if (comment && !blank && !text.empty() && !token.empty() && IsIdentChar(text.back()) && IsIdentChar(token[0]))
            text += ' ';
        text += token;
        blank = false;
        comment = false;
    }
    TParameterList found(1);
    found.ParseText(text);
    // Same count, same types in order; names and defaults do not count. The
    // two texts come from a declaration and a definition that may space
    // their types apart, so the types are compared as the compiler reads
    // them rather than byte for byte.
    return TypeKeys(found) == TypeKeys(*Wanted);
}

bool TCppCodeFinder::ParametersMatch(const TParameterList* Wanted) {
    if (!Wanted) return true;
    // Expects the cursor on the name, or on any token directly before the list. If what follows is
    // not a list that closes, the answer is False.
    const int32_t open = NextSignificant(Tokenizer->Index);
    const int32_t close = ParameterListEnd(open);
    if (close < 0) return false;
    return ListMatches(open, close, Wanted);
}

bool TCppCodeFinder::SkipParametersMatch(const TParameterList* Wanted) {
    const int32_t open = NextSignificant(Tokenizer->Index);
    const int32_t close = ParameterListEnd(open);
    // The cursor moves before the types are compared, so it stands on the closer even when they
    // differ. Without a list it stops on the token found instead.
    Tokenizer->SetIndex(close < 0 ? open : close);
    if (close < 0) return false;
    return ListMatches(open, close, Wanted);
}

int32_t TCppCodeFinder::LineStart(int32_t I) const {
    const TCPPTokenizer& t = *Tokenizer;
    int32_t l = I;
    while (l > 0) {
        const int32_t kind = t.TokenKind(l - 1);
        // A line comment token includes its line break, so no separate break follows it. Without
        // this test the walk would run on into the comment line above the heading.
        if (kind == tkLineBreak || kind == cppLineComment) break;
        --l;
    }
    return l;
}

int32_t TCppCodeFinder::LineOf(int32_t I) const { return I < 0 ? -1 : Tokenizer->LineOfToken(I); }
int32_t TCppCodeFinder::PositionOf(int32_t I) const { return I < 0 ? -1 : Tokenizer->TokenStart(I); }

int32_t TCppCodeFinder::FindMethodImplementation(const std::string& ClassName, const std::string& MethodName,
                                                 const TParameterList* Wanted) {
    if (ClassName.empty() || MethodName.empty()) return -1;
    const bool destructor = MethodName[0] == '~';
    // "~" is a token of its own and a hit must start a token, so only the word behind it is
    // searched. A lone "~" leaves an empty pattern, which finds nothing.
    const std::string name = destructor ? MethodName.substr(1) : MethodName;
    SetPattern(name);
    TCPPTokenizer& t = *Tokenizer;
    const int32_t length = static_cast<int32_t>(name.size());
    while (!AtEnd()) {
        const int32_t p = FindNext();
        if (p < 0) continue;
        const int32_t i = t.IndexOfPosition(p);
        // The occurrence must be one whole token. The test of i against the last index comes first
        // because token i + 1 is read for the length.
        if (i <= 0 || i >= t.LastIndex() || t.TokenStart(i) != p || t.TokenStart(i + 1) - p != length) continue;
        // The qualification first; the parameter text only for a candidate.
        int32_t before = PrevSignificant(t, i);
        if (destructor) {
            // Tells the two apart in "TFoo::~TFoo": the first "TFoo" has no "~" before it and
            // fails, the second passes. A search for the constructor rejects that second one,
            // since "~" and not "::" precedes it.
            if (before < 0 || t.TokenKind(before) != kCppTilde) continue;
            before = PrevSignificant(t, before);
        }
        if (before < 0 || t.TokenKind(before) != kCppScope) continue;
        const int32_t owner = PrevSignificant(t, before);
        if (owner < 0 || t.TokenKind(owner) != cppIdentifier || t.TokenText(owner) != ClassName) continue;
        // ParametersMatch reads the list behind the cursor, so the cursor has to be on the name
        // first. An overload with other types lets the search go on, and the cursor then stays on
        // the last candidate tried.
        t.SetIndex(i);
        if (!ParametersMatch(Wanted)) continue;
        return LineStart(i);
    }
    return -1;
}

int32_t TCppCodeFinder::FindMethodImplementationLine(const std::string& ClassName, const std::string& MethodName,
                                                     const TParameterList* Wanted) {
    return LineOf(FindMethodImplementation(ClassName, MethodName, Wanted));
}

int32_t TCppCodeFinder::FindMethodImplementationPosition(const std::string& ClassName,
                                                         const std::string& MethodName,
                                                         const TParameterList* Wanted) {
    return PositionOf(FindMethodImplementation(ClassName, MethodName, Wanted));
}

int32_t TCppCodeFinder::FindFunctionImplementation(const std::string& Name, const TParameterList* Wanted) {
    if (Name.empty()) return -1;
    SetPattern(Name);
    TCPPTokenizer& t = *Tokenizer;
    const int32_t length = static_cast<int32_t>(Name.size());
    while (!AtEnd()) {
        const int32_t p = FindNext();
        if (p < 0) continue;
        const int32_t i = t.IndexOfPosition(p);
        if (i <= 0 || i >= t.LastIndex() || t.TokenStart(i) != p || t.TokenStart(i + 1) - p != length) continue;
        if (t.TokenKind(i) != cppIdentifier) continue;
        // "Class::Name" is a member: its body is no global function's.
        const int32_t before = PrevSignificant(t, i);
        if (before >= 0 && t.TokenKind(before) == kCppScope) {
            const int32_t owner = PrevSignificant(t, before);
            // A leading "::" without an identifier before it names the global scope, so such an
            // occurrence stays a candidate.
            if (owner >= 0 && t.TokenKind(owner) == cppIdentifier) continue;
        }
        const int32_t open = NextSignificant(i);
        const int32_t close = ParameterListEnd(open);
        if (close < 0) continue;
        int32_t k = NextSignificant(close);
        if (t.TokenKind(k) == kCppConst) k = NextSignificant(k);
        // An empty body "{}" is one token and counts as it stands.
        if (t.TokenKind(k) != kCppLBrace && t.TokenKind(k) != kCppBraces && t.TokenKind(k) != kCppSemicolon) {
            Prepare();
            k = FStop.empty() ? -1 : FStop[static_cast<size_t>(k)];
            if (k < 0) continue;
            // Allows one declaration between list and body, as in the old style "int f(a) int a;
            // {": the stop is ";" and the token after it is the brace.
            if (t.TokenKind(k) == kCppSemicolon) k = NextSignificant(k);
        }
        // A prototype ends in ";": only a body counts.
        if (t.TokenKind(k) != kCppLBrace && t.TokenKind(k) != kCppBraces) continue;
        if (!ListMatches(open, close, Wanted)) continue;
        // Unlike FindMethodImplementation, this leaves the cursor on the list's ")" or "()", so
        // reading on from there starts behind the parameters.
        t.SetIndex(close);
        return LineStart(i);
    }
    return -1;
}

int32_t TCppCodeFinder::FindFunctionImplementationLine(const std::string& Name, const TParameterList* Wanted) {
    return LineOf(FindFunctionImplementation(Name, Wanted));
}

int32_t TCppCodeFinder::FindFunctionImplementationPosition(const std::string& Name, const TParameterList* Wanted) {
    return PositionOf(FindFunctionImplementation(Name, Wanted));
}
