// Code finders: the implementation of a method or global routine in the
// text of one source file, and where global code goes in a Pascal unit. The
// finder's word search proposes occurrences; a few tokens around each one
// decide. Results are the token index, the 1-based line or the offset of the
// first token of the heading's line, or -1.
//
// A finder gets one NUL-terminated text with SetText and answers any number
// of questions on it. Hostile texts stay linear: the cheap token checks run
// before the costly ones, the line start is computed only for the occurrence
// chosen, and bracket partners are found once per finder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/source/CPPTokenizer.h"
#include "core/source/PascalTokenizer.h"

class TParameterList;

class TPascalCodeFinder : public TPascalTFinder {
public:
    int32_t FindMethodImplementation(const std::string& ClassName, const std::string& MethodName);
    int32_t FindMethodImplementationLine(const std::string& ClassName, const std::string& MethodName);
    int32_t FindMethodImplementationPosition(const std::string& ClassName, const std::string& MethodName);
    // Occurrences before token First do not count (-1: any counts).
    int32_t FindRoutineImplementation(const std::string& Name, int32_t First);
    int32_t FindRoutineImplementationLine(const std::string& Name);
    int32_t FindRoutineImplementationPosition(const std::string& Name);
    // The line start of the last "initialization" (when asked for), else of
    // the last "end" followed by ".".
    int32_t FindGlobalInsertPoint(bool UseInitialization);
    int32_t FindGlobalInsertPosition(bool UseInitialization);

private:
    // Whether P starts token I and the token is the pattern (upper case).
    bool IsWholeToken(int32_t P, int32_t I, const std::string& UpperWord) const;
    int32_t LineStart(int32_t I, bool StopAtLineComment) const;
    int32_t LineOf(int32_t I) const;
    int32_t PositionOf(int32_t I) const;
};

class TCppCodeFinder : public TCPPTFinder {
public:
    int32_t FindMethodImplementation(const std::string& ClassName, const std::string& MethodName,
                                     const TParameterList* Wanted);
    int32_t FindMethodImplementationLine(const std::string& ClassName, const std::string& MethodName,
                                         const TParameterList* Wanted);
    int32_t FindMethodImplementationPosition(const std::string& ClassName, const std::string& MethodName,
                                             const TParameterList* Wanted);
    int32_t FindFunctionImplementation(const std::string& Name, const TParameterList* Wanted);
    int32_t FindFunctionImplementationLine(const std::string& Name, const TParameterList* Wanted);
    int32_t FindFunctionImplementationPosition(const std::string& Name, const TParameterList* Wanted);
    // The parameter list behind the cursor's token against Wanted (nil:
    // True at once): the same count and the same types in order, names and
    // defaults aside. Types that differ only in blanks which keep no two
    // words apart are alike ("char *" and "char*"), "(void)" is "()", and
    // the name inside an array or function pointer type does not count
    // ("int a[3]" is "int b[3]", "void (*f)(int)" is "void (*g)(int)").
    // The cursor is left where it was.
    bool ParametersMatch(const TParameterList* Wanted);
    // The same, but the cursor is left on the list's ")" or "()"; any other
    // token gives False, also for a nil Wanted.
    bool SkipParametersMatch(const TParameterList* Wanted);

private:
    // Builds the partner and stop tables on first use.
    void Prepare();
    // The next token after I that Next would reach (the end token at most).
    int32_t NextSignificant(int32_t I) const;
    // The parameter list opening at token Open ("(" or "()"): its closing
    // token, or -1 when it is neither or does not close.
    int32_t ParameterListEnd(int32_t Open);
    // Compares the list from Open to Close with Wanted.
    bool ListMatches(int32_t Open, int32_t Close, const TParameterList* Wanted) const;
    int32_t LineStart(int32_t I) const;
    int32_t LineOf(int32_t I) const;
    int32_t PositionOf(int32_t I) const;

    bool FPrepared = false;
    std::vector<int32_t> FPartner;  // "(" and "[" to their closer, else -1
    // The first "{" or ";" reached from a token, passing "(" and "[" groups
    // whole, or -1 when none.
    std::vector<int32_t> FStop;
};
