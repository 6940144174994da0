// Small file and string tools shared across the add-in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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
// A text kept from file to file by a caller reading thousands of them: its
// size only grows (to the largest text and its NUL), so that its bytes are
// cleared once, not again for each file larger than the one before (nor
// written twice, cleared then read into, in pages new to the process). The
// Length bytes are followed by a NUL.
struct TTextBuffer {
    std::string Bytes;
    std::size_t Length = 0;

    std::string_view View() const { return {Bytes.data(), Length}; }
    // Room for Size bytes, which become the text, and the NUL behind them.
    char* Fit(std::size_t Size) {
        if (Bytes.size() < Size + 1) Bytes.resize(Size + 1);
        Length = Size;
        Bytes[Size] = '\0';
        return Bytes.data();
    }
    void Assign(std::string_view Text) { Text.copy(Fit(Text.size()), Text.size()); }
};

// ReadWholeFile into such a buffer: an empty text unless Read.
TWholeFileRead ReadWholeFileInto(const std::string& Path, TTextBuffer& Text, struct stat& Info);
