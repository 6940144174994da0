// Where a model object's declaration or implementation stands in a source
// file: declaration lines from the positions the parsers stored, and
// implementation lines and offsets from the file's current text through the
// code finders of the member's language (or the stored value on request).
// Lines count from 1; -1 means not found.
#pragma once

#include <cstdint>
#include <string>

class TClassDescription;
class TFieldDescription;
class TMethodDescription;
class TStream;
class TStrings;

// Line := the class's StartLine; always True, also when that is -1.
bool FindClassDeclarationLine(const std::string& FileName, TClassDescription* Class, int32_t& Line);
// Line := the field's StartLine; always True.
bool FindFieldDeclarationLine(const std::string& FileName, TClassDescription* Class, TFieldDescription* Field,
                              int32_t& Line);

// The implementation of Member (a method of Class, or with no class a global
// routine) in the text of Stream (a memory stream of the source text). With
// UseStored the member's StartLine answers, and the result is True. A C++
// member is matched by its parameter types only when its name is overloaded.
bool FindImplementationLine(TStream* Stream, bool UseStored, TClassDescription* Class, int32_t& Line,
                            TMethodDescription* Member);
// The same with offsets: the first character of the heading's line, or the
// member's StartPos with UseStored.
bool FindImplementationPosition(TStream* Stream, bool UseStored, TClassDescription* Class, int32_t& Offset,
                                TMethodDescription* Member);
// The same in the file's current text (the IDE buffer when the file is
// open there, else the disk file); a file that cannot be read finds nothing.
bool FindImplementationLineInFile(const std::string& FileName, TClassDescription* Class,
                                  TMethodDescription* Member, int32_t& Line);
// Searches FileName, then each of Files in order; the first that holds the
// implementation becomes FileName. With UseStored the stored StartLine
// answers and FileName stays.
bool FindImplementationInFiles(std::string& FileName, TStrings* Files, bool UseStored, int32_t& Line,
                               TMethodDescription* Member, TClassDescription* Class);

// The offset of the first character of the line of the last
// "initialization", else of the final "end.", else -1 (also for an empty
// stream).
int32_t FindPascalGlobalInsertPosition(TStream* Stream);
// The line of the first whole-token occurrence of Word (any case), or -1.
int32_t FindPascalTokenLine(TStream* Stream, const std::string& Word);
// The same in the file's edit buffer (the file is opened in the IDE first).
int32_t FindPascalTokenLineInFile(const std::string& FileName, const std::string& Word);
