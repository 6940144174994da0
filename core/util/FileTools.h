// Small file and string tools shared across the add-in.
#pragma once

#include <string>

class TStrings;
struct stat;

// Head := the part of S before the first Delimiter, S := the part after it;
// without a Delimiter in S, Head := S and S := "".
void SplitFirst(std::string& S, const std::string& Delimiter, std::string& Head);

// Adds Folder + name for every file (not folder) of Folder matching Mask,
// in name order; Folder may end in either separator or none, and is joined
// to the name with exactly one '/'. True when List then holds any line, the
// lines it held before included. An empty Folder lists nothing.
bool ListFolderFiles(const std::string& Folder, const std::string& Mask, TStrings* List);

// Size (bytes, at most 2147483647), packed DOS time stamp and attributes of
// the file or folder of exactly this name (no mask; letter case as
// FileExists finds it). False, and the three untouched, when there is none.
bool GetFileInfo(const std::string& FileName, int& Size, int& Time, int& Attributes);

// What reading a file whole came to.
enum class TWholeFileRead { Read, Folder, NotRead };

// Reads the file of exactly this path of this system (no drive mapping, no
// letter-case lookup) whole, with one open, one fstat and reads of the size
// that gives: the least a tool reading thousands of files can ask of the
// disk. Info gets what fstat found once the file is open. Folder when the
// path names a folder; NotRead, with Text empty, when it cannot be opened
// or read, is not a regular file, or ends before the size it had: a caller
// that needs the reason opens it its own way.
TWholeFileRead ReadWholeFile(const std::string& Path, std::string& Text, struct stat& Info);
// The same into a buffer that a caller reading file after file keeps: its
// size only grows (to the largest text and its NUL), so that its bytes are
// cleared once, not again for each file larger than the one before. Length
// gets the text's size, followed by a NUL in Buffer; 0 unless Read.
TWholeFileRead ReadWholeFileInto(const std::string& Path, std::string& Buffer, size_t& Length, struct stat& Info);
