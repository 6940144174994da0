// A memory stream that loads a file while others may go on reading it.
#pragma once

#include <string>

#include "vcl/Classes.h"

class TSharedLoadMemoryStream : public TMemoryStream {
public:
    // Opens the file for reading, denying others only write access, and
    // copies it whole. A file that a stream holds open for writing cannot be
    // loaded (EFOpenError).
    void LoadFromFile(const std::string& FileName) override;
};
