// The bitmap fonts compiled into the platform (tools/fontgen writes the
// tables at build time from the Helvetica and Courier faces of
// xfonts-100dpi), so text measures and draws the same on every machine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirvane::fontdata {

// One character of the Windows-1252 code page. The ink box starts Left
// pixels right of the pen position and Ascent rows above the baseline; its
// bits are Height rows of (Width + 7) / 8 bytes, most significant bit first,
// at Offset in the face's Bits.
struct Glyph {
    int16_t Advance;
    int16_t Left;
    int16_t Ascent;
    uint16_t Width;
    uint16_t Height;
    uint32_t Offset;
};

struct Face {
    int PixelSize;  // the em height, as -lfHeight asks for it
    bool Bold;
    bool Italic;
    bool Fixed;     // every character as wide as the next (Courier)
    int Ascent;     // cell rows above the baseline
    int Descent;    // cell rows below it
    const Glyph* Glyphs;  // 256, indexed by the Windows-1252 byte
    const uint8_t* Bits;
};

extern const Face Faces[];
extern const size_t FaceCount;

}  // namespace mirvane::fontdata
