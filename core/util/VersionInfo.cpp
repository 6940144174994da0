#include "core/util/VersionInfo.h"

#include <cstring>
#include <vector>

#include "vcl/SysUtils.h"
#include "win/Resources.h"

namespace {

// Texts for the codes of the fixed block.
std::string FileOSText(uint32_t code) {
    switch (code) {
        case VOS_DOS: return "MS-Dos";
        case VOS_OS216: return "16 bit OS/2";
        case VOS_OS232: return "32 bit OS/2";
        case VOS_NT: return "Windows NT";
        case VOS__WINDOWS16: return "Windows 3.0 or later";
        case VOS__PM16: return "16 bit OS/2 Presentation Manager";
        case VOS__PM32: return "32 bit OS/2 Presentation Manager";
        case VOS__WINDOWS32: return "32 bit Windows";
        case VOS_DOS_WINDOWS16: return "Windows 3.0 or later with MS-Dos";
        case VOS_DOS_WINDOWS32: return "32 bit Windows with MS-Dos";
        case VOS_OS216_PM16: return "16 bit OS/2 with Presentation Manager";
        case VOS_OS232_PM32: return "32 bit OS/2 with Presentation Manager";
        case VOS_NT_WINDOWS32: return "Windows NT with 32 bit Windows";
        default: return "Unknown";
    }
}

std::string FileTypeText(uint32_t code) {
    switch (code) {
        case VFT_APP: return "Application";
        case VFT_DLL: return "Dynamic-Link Library";
        case VFT_DRV: return "Device Driver";
        case VFT_FONT: return "Font";
        case VFT_VXD: return "Virtual Device Driver";
        case VFT_STATIC_LIB: return "Static-Link Library";
        default: return "Unknown";
    }
}

// Drivers and fonts only; empty for other types.
std::string FileSubtypeText(uint32_t fileType, uint32_t code) {
    if (fileType == VFT_DRV) {
        switch (code) {
            case VFT2_DRV_PRINTER: return "Printer";
            case VFT2_DRV_KEYBOARD: return "Keyboard";
            case VFT2_DRV_LANGUAGE: return "Language";
            case VFT2_DRV_DISPLAY: return "Display";
            case VFT2_DRV_MOUSE: return "Mouse";
            case VFT2_DRV_NETWORK: return "Network";
            case VFT2_DRV_SYSTEM: return "System";
            case VFT2_DRV_INSTALLABLE: return "Installable";
            case VFT2_DRV_SOUND: return "Sound";
            case VFT2_DRV_COMM: return "Communications";
            default: return "Unknown";
        }
    }
    if (fileType == VFT_FONT) {
        switch (code) {
            case VFT2_FONT_RASTER: return "Raster";
            case VFT2_FONT_VECTOR: return "Vector";
            case VFT2_FONT_TRUETYPE: return "TrueType";
            default: return "Unknown";
        }
    }
    return {};
}

std::string VersionText(uint32_t ms, uint32_t ls) {
    return Format("%u.%u.%u.%u", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
}

}  // namespace

TVersionInfo::TVersionInfo(const std::string& FileName) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(FileName.c_str(), &handle);
    if (size == 0) return;
    // Owned by the vector, so every way out below releases it.
    std::vector<char> buffer(size);
    if (!GetFileVersionInfoA(FileName.c_str(), handle, size, buffer.data())) return;

    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(buffer.data(), "\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) return;
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, value, sizeof fixed);

    FileVersion = VersionText(fixed.dwFileVersionMS, fixed.dwFileVersionLS);
    ProductVersionNumber = VersionText(fixed.dwProductVersionMS, fixed.dwProductVersionLS);
    FileOS = FileOSText(fixed.dwFileOS);
    FileType = FileTypeText(fixed.dwFileType);
    FileSubtype = FileSubtypeText(fixed.dwFileType, fixed.dwFileSubtype);

    const std::string table = "\\StringFileInfo\\" + IntToHex(Language, 4) + IntToHex(CharacterSet, 4) + "\\";
    const std::pair<const char*, std::string*> strings[] = {
        {"Comments", &Comments},
        {"CompanyName", &CompanyName},
        {"FileDescription", &FileDescription},
        {"InternalName", &InternalName},
        {"LegalCopyright", &LegalCopyright},
        {"LegalTradeMarks", &LegalTradeMarks},
        {"OriginalFileName", &OriginalFileName},
        {"PrivateBuild", &PrivateBuild},
        {"ProductName", &ProductName},
        {"ProductVersion", &ProductVersion},
        {"SpecialBuild", &SpecialBuild},
    };
    for (const auto& [name, field] : strings) {
        // The answered length bounds the text: a damaged entry stored as
        // binary need not end in a NUL.
        if (VerQueryValueA(buffer.data(), (table + name).c_str(), &value, &length) && value) {
            const char* text = static_cast<const char*>(value);
            *field = std::string(text, strnlen(text, length));
        }
    }
}
