// Small file and string tools shared across the add-in.
#pragma once

#include <string>

class TStrings;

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
