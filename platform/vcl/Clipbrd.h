// The clipboard, for text: one per process, kept in memory.
#pragma once

#include <string>

#include "vcl/Classes.h"
#include "win/Windows.h"

constexpr UINT CF_TEXT = 1;

class TClipboard : public TPersistent {
public:
    // Text as stored; empty when the clipboard holds none.
    std::string AsText() const;
    void SetAsText(const std::string& Value);
    bool HasFormat(UINT Format) const;
    void Clear();
    // Groups changes (the class library opens the clipboard once).
    void Open();
    void Close();
};

// The process's clipboard.
TClipboard* Clipboard();
