// The version information of one module, read from its file at creation.
// Whatever cannot be read stays empty; the reader never fails.
#pragma once

#include <cstdint>
#include <string>

#include "vcl/Classes.h"

class TVersionInfo : public TObject {
public:
    explicit TVersionInfo(const std::string& FileName);

    std::string Comments;
    std::string CompanyName;
    std::string FileDescription;
    std::string FileVersion;           // the fixed file version, a.b.c.d
    std::string InternalName;
    std::string LegalCopyright;
    std::string LegalTradeMarks;
    std::string OriginalFileName;
    std::string PrivateBuild;
    std::string ProductName;
    std::string ProductVersionNumber;  // the fixed product version, a.b.c.d
    std::string ProductVersion;
    std::string SpecialBuild;
    std::string FileOS;
    std::string FileType;
    std::string FileSubtype;           // drivers and fonts only
    uint32_t Language = 1033;          // US English
    uint32_t CharacterSet = 1252;      // Windows Latin 1
};
