// Pictures: PNG through libpng, BMP, ICO and CUR decoding from file bytes,
// icons and cursors, and the pictures of a module's resource table.
#include "win/Gdi.h"

#include "win/FileIO.h"
#include "win/GdiInternal.h"
#include "win/Resources.h"
#include "win/Window.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace mirvane;
using namespace mirvane::gdi;

namespace {

// Pictures larger than this are refused as damaged.
constexpr int64_t kMaxPixels = int64_t{1} << 26;
// The side cap alone would allow 32768 x 32768. The pixel cap is tighter, so the widest picture
// can be at most 2048 rows high.
constexpr int kMaxSide = 1 << 15;

// The side checks come before the product, so w * h is at most 2^30 and cannot overflow. Zero and
// negative sizes fail here, which lets the decoders divide and allocate without testing again.
bool SaneSize(int64_t w, int64_t h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels; }

// The last byte is widened before its shift, because a value of 0x80 or more moved up 24 bits does
// not fit a signed int. The caller must have checked that four bytes are there; p needs no
// alignment.
uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// ---------------------------------------------------------------------------
// PNG

struct PngReadState {
    const unsigned char* data;
    size_t size;
    // Never passes size, because PngRead tests the length before it moves on. That keeps size -
    // pos from wrapping.
    size_t pos;
};

// Callback through which libpng pulls its input from memory. A request beyond the end leaves
// through png_error, which does not return, so the copy below runs only on a full read.
void PngRead(png_structp png, png_bytep out, png_size_t len) {
    auto* st = static_cast<PngReadState*>(png_get_io_ptr(png));
    if (len > st->size - st->pos) png_error(png, "truncated");
    std::memcpy(out, st->data + st->pos, len);
    st->pos += len;
}

void PngWarning(png_structp, png_const_charp) {}
// libpng requires that an error handler does not return. The jump lands at the setjmp of
// DecodePngRgba or SavePng, where a value of 1 means failure; the message is dropped.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Decodes to 8-bit RGBA rows.
bool DecodePngRgba(const unsigned char* data, size_t size, Surface& surface, std::vector<uint8_t>* alpha) {
    // The length is tested first because the signature check reads eight bytes.
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngReadState st{data, size, 0};
    // Everything that lives across the jump is allocated before it.
    std::vector<uint8_t> pixels;
    // Points into pixels, one entry a row, so pixels must not be resized once this is filled.
    std::vector<png_bytep> rows;
    png_uint_32 w = 0, h = 0;
    // Each png_error below, ours or libpng's, comes back here with a non-zero value, so this is
    // the one place that frees the structs on failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &st, PngRead);
    png_read_info(png, info);
    int depth, colour;
    png_get_IHDR(png, info, &w, &h, &depth, &colour, nullptr, nullptr, nullptr);
    // Raised as a libpng error to share the cleanup above. It must come before the buffers are
    // sized from w and h.
    if (!SaneSize(w, h)) png_error(png, "size");
    // The transforms from here on bring every colour type to four bytes a pixel: 16-bit samples
    // are cut to 8, palettes and small greys are expanded, a tRNS chunk becomes alpha, and grey
    // becomes RGB.
    if (depth == 16) png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // Adds a 0xFF byte only where the picture has no alpha channel, so opaque pictures come out
    // with alpha 255 and real alpha is kept.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Lets png_read_image run all the passes of an interlaced picture by itself.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers are spaced w * 4 bytes apart. If the transforms gave longer rows, libpng
    // would write past them, so this must hold before reading.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) png_error(png, "layout");
    pixels.resize(static_cast<size_t>(w) * h * 4);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.data() + static_cast<size_t>(y) * w * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    // No libpng call follows, so nothing can jump out while the surface is being built. The
    // surface is assigned only after this point and keeps its old content on failure.
    png_destroy_read_struct(&png, &info, nullptr);
    surface = Surface(static_cast<int>(w), static_cast<int>(h));
    if (alpha) alpha->assign(static_cast<size_t>(w) * h, 0xFF);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        const uint8_t* p = &pixels[i * 4];
        // Surface pixels are 0x00RRGGBB: the bytes 12 34 56 (hex) become 0x123456.
        surface.Pixels[i] = (static_cast<uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
        if (alpha) (*alpha)[i] = p[3];
    }
    return true;
}

// ---------------------------------------------------------------------------
// BMP: a DIB (header, palette, bits) as in files and icon images.

struct Dib {
    Surface pixels;
    std::vector<uint8_t> alpha;  // for 32-bit DIBs with alpha
    // Set only for a 32-bit DIB in which at least one pixel has a non-zero top byte. A picture
    // whose top bytes are all zero counts as having no alpha, not as fully transparent.
    bool hasAlpha = false;
};

// Reads a DIB at `p` (size `n`); `bits` is the offset of the pixels from p,
// or 0 when they follow the palette. `heightDiv` 2 for icon images.
bool ReadDib(const unsigned char* p, size_t n, size_t bits, int heightDiv, Dib& out, size_t* end = nullptr) {
    if (n < 12) return false;
    uint32_t headerSize = Le32(p);
    int64_t w, h;
    int bpp;
    uint32_t compression = 0, colours = 0;
    size_t paletteEntry = 4;
    uint32_t masks[4] = {0, 0, 0, 0};
    // The 12-byte header has 16-bit sizes, no compression field and palette entries of three bytes
    // instead of four.
    if (headerSize == 12) {
        w = Le16(p + 4);
        h = static_cast<int16_t>(Le16(p + 6));
        bpp = Le16(p + 10);
        paletteEntry = 3;
    } else if (headerSize >= 40 && headerSize <= n) {
        w = static_cast<int32_t>(Le32(p + 4));
        // Kept in 64 bits, so that negating the smallest 32-bit height below does not overflow. A
        // negative height marks rows stored top-down.
        h = static_cast<int32_t>(Le32(p + 8));
        bpp = Le16(p + 14);
        compression = Le32(p + 16);
        colours = Le32(p + 32);
        if (headerSize >= 52) {
            masks[0] = Le32(p + 40), masks[1] = Le32(p + 44), masks[2] = Le32(p + 48);
            if (headerSize >= 56) masks[3] = Le32(p + 52);
        }
    } else {
        return false;
    }
    bool topDown = h < 0;
    if (topDown) h = -h;
    // The height in an icon's DIB counts the colour rows and the mask rows together, so 64 there
    // means a picture 32 high.
    h /= heightDiv;
    if (!SaneSize(w, h)) return false;
    size_t pos = headerSize;
    // With a 40-byte header the three masks sit between header and palette, so pos has to move
    // past them. Longer headers hold the masks inside themselves, and those were read above.
    if (compression == 3 && headerSize == 40) {  // bit fields after the header
        if (n < pos + 12) return false;
        masks[0] = Le32(p + pos), masks[1] = Le32(p + pos + 4), masks[2] = Le32(p + pos + 8);
        pos += 12;
    }
    // Only plain pixels (0) and bit fields (3) are read; run-length and other packed forms are
    // refused.
    if (compression != 0 && compression != 3) return false;
    if (compression == 3 && bpp != 16 && bpp != 32) return false;
    std::vector<uint32_t> palette;
    if (bpp <= 8) {
        if (bpp != 1 && bpp != 4 && bpp != 8) return false;
        // A colour count of zero means the full palette for the depth, for instance 16 entries at
        // 4 bits.
        size_t count = colours ? colours : (size_t{1} << bpp);
        // Dividing the remaining bytes avoids a product that could overflow. pos is at most n
        // here, since the header and the masks were checked against n.
        if (count > 256 || count > (n - pos) / paletteEntry) return false;
        for (size_t i = 0; i < count; ++i) {
            const unsigned char* e = p + pos + i * paletteEntry;
            // Palette entries are stored blue, green, red; a fourth byte, where there is one, is
            // skipped.
            palette.push_back((e[2] << 16) | (e[1] << 8) | e[0]);
        }
        pos += count * paletteEntry;
    } else if (bpp != 16 && bpp != 24 && bpp != 32) {
        return false;
    }
    // An offset given by the caller wins over the position computed after the palette.
    if (bits) pos = bits;
    // Rows are padded to four bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
    // so 16 bytes.
    size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
    // This one check covers all row reads below. pos is compared first, so that n - pos cannot
    // wrap.
    if (pos > n || stride * static_cast<size_t>(h) > n - pos) return false;
    // DecodeIcon looks for the AND mask at this place.
    if (end) *end = pos + stride * static_cast<size_t>(h);
    // 16-bit pixels without masks of their own are five bits each of red, green and blue.
    if (compression == 0 && bpp == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    // Scales a masked field to 0..255. With mask 0x7C00 and value 0x4000 the shift is 10, the
    // field is 16 of at most 31, and the result is 16 * 255 / 31 = 131.
    auto channel = [](uint32_t v, uint32_t mask) -> uint32_t {
        // An empty mask must leave here, because the loop below looks for a set bit and would not
        // find one.
        if (!mask) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        uint32_t max = mask >> shift;
        return static_cast<uint32_t>(((v & mask) >> shift) * 255 / max);
    };
    out.pixels = Surface(static_cast<int>(w), static_cast<int>(h));
    out.alpha.assign(static_cast<size_t>(w) * h, 0);
    out.hasAlpha = false;
    for (int64_t y = 0; y < h; ++y) {
        // Rows are normally stored bottom-up, so output row 0 is read from stored row h - 1; a
        // top-down DIB is read in order.
        const unsigned char* row = p + pos + stride * static_cast<size_t>(topDown ? y : h - 1 - y);
        for (int64_t x = 0; x < w; ++x) {
            uint32_t v = 0;
            uint8_t a = 0;
            switch (bpp) {
                case 1:
                case 4:
                case 8: {
                    size_t bit = static_cast<size_t>(x) * bpp;
                    // Pixels are packed from the high bits down. At 4 bits, x = 3 starts at bit
                    // 12, which is byte 1 shifted by 8 - 4 - 4 = 0, its low half.
                    unsigned idx = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                    // The palette may be shorter than the depth allows, so an index past its end
                    // gives black.
                    v = idx < palette.size() ? palette[idx] : 0;
                    break;
                }
                case 16: {
                    uint32_t raw = Le16(row + x * 2);
                    v = (channel(raw, masks[0]) << 16) | (channel(raw, masks[1]) << 8) | channel(raw, masks[2]);
                    break;
                }
                case 24: v = (row[x * 3 + 2] << 16) | (row[x * 3 + 1] << 8) | row[x * 3]; break;
                default: {
                    uint32_t raw = Le32(row + x * 4);
                    if (compression == 3)
                        v = (channel(raw, masks[0]) << 16) | (channel(raw, masks[1]) << 8) | channel(raw, masks[2]);
                    else
                        v = raw & 0xFFFFFF;
                    a = static_cast<uint8_t>(raw >> 24);
                    break;
                }
            }
            out.pixels.At(static_cast<int>(x), static_cast<int>(y)) = v;
            out.alpha[static_cast<size_t>(y) * w + x] = a;
            if (a) out.hasAlpha = true;
        }
    }
    if (bpp != 32) out.hasAlpha = false;
    return true;
}

}  // namespace

// Passes no alpha vector, so transparency is dropped and a transparent pixel keeps whatever colour
// was stored for it.
bool mirvane::DecodePng(const unsigned char* data, size_t size, Surface& surface) {
    return DecodePngRgba(data, size, surface, nullptr);
}

bool mirvane::LoadPng(const std::string& path, Surface& surface) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<unsigned char> data;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    // The error flag has to be read before fclose, after which f is no longer valid. Without it a
    // read that failed halfway would look like a short file.
    bool bad = std::ferror(f) != 0;
    std::fclose(f);
    return !bad && DecodePng(data.data(), data.size(), surface);
}

bool mirvane::SavePng(const Surface& surface, const std::string& path) {
    if (surface.Width <= 0 || surface.Height <= 0) return false;
    // Written beside the target and renamed over it.
    std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Allocated before the setjmp, so that a jump out of libpng does not skip its destructor.
    std::vector<uint8_t> row(static_cast<size_t>(surface.Width) * 3);
    // Read again after a longjmp out of libpng.
    volatile bool ok = png && info;
    // An error in the branch below returns to this setjmp, clears ok and then falls through to the
    // same cleanup as the normal path.
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    else if (ok) {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(surface.Width), static_cast<png_uint_32>(surface.Height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < surface.Height; ++y) {
            for (int x = 0; x < surface.Width; ++x) {
                uint32_t v = surface.At(x, y);
                // The surface has no alpha to save, so each pixel becomes three bytes in the order
                // red, green, blue.
                row[x * 3] = static_cast<uint8_t>(v >> 16);
                row[x * 3 + 1] = static_cast<uint8_t>(v >> 8);
                row[x * 3 + 2] = static_cast<uint8_t>(v);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    // Closing flushes the last buffered bytes and can fail, for example on a full disk, so its
    // result counts like any write error.
    if (std::fclose(f) != 0) ok = false;
    // Only a complete and closed file is renamed, so a failed save leaves the earlier picture at
    // path alone.
    if (ok && mirvane::file::Rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) std::remove(tmp.c_str());
    return ok;
}

// Takes PNG bytes as well, recognised by their signature, so callers need not know which of the
// two formats they hold.
bool mirvane::DecodeBmp(const unsigned char* data, size_t size, Surface& surface) {
    if (!data) return false;
    if (size >= 8 && png_sig_cmp(data, 0, 8) == 0) return DecodePng(data, size, surface);
    // 14 bytes of file header and 12 of the smallest DIB header are the least that can be read.
    if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') return false;
    uint32_t bits = Le32(data + 10);
    // An offset below 14 would wrap in the subtraction that follows.
    if (bits < 14 || bits > size) return false;
    Dib dib;
    // The file counts the pixel offset from its own start and ReadDib from the DIB header, hence
    // the 14: a usual 54 becomes 40. An offset of exactly 14 becomes 0, which ReadDib takes as
    // pixels that follow the palette.
    if (!ReadDib(data + 14, size - 14, bits - 14, 1, dib)) return false;
    surface = std::move(dib.pixels);
    return true;
}

// Writes a 24-bit file with a 14-byte file header, a 40-byte DIB header and padded rows. At width
// 3 a row is 9 bytes of colour in a stride of 12.
std::vector<unsigned char> mirvane::EncodeBmp(const Surface& surface) {
    size_t stride = ((static_cast<size_t>(surface.Width) * 24 + 31) / 32) * 4;
    size_t bits = stride * surface.Height;
    // Starts as zeros, so the row padding and the header fields not set below, such as compression
    // and palette size, are already right.
    std::vector<unsigned char> out(54 + bits, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<uint32_t>(out.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(surface.Width));
    // A positive height announces bottom-up rows, which is why the loop below fills the last
    // stored row first.
    put32(22, static_cast<uint32_t>(surface.Height));
    out[26] = 1;
    out[28] = 24;
    put32(34, static_cast<uint32_t>(bits));
    put32(38, 3780);  // 96 dots per inch
    put32(42, 3780);
    for (int y = 0; y < surface.Height; ++y) {
        unsigned char* row = out.data() + 54 + stride * (surface.Height - 1 - y);
        for (int x = 0; x < surface.Width; ++x) {
            uint32_t v = surface.At(x, y);
            row[x * 3] = static_cast<unsigned char>(v);
            row[x * 3 + 1] = static_cast<unsigned char>(v >> 8);
            row[x * 3 + 2] = static_cast<unsigned char>(v >> 16);
        }
    }
    return out;
}

// Accepts a bare PNG or an ICO or CUR file, picks one entry and fills the colours and one mask
// flag a pixel, where true means transparent.
bool mirvane::DecodeIcon(const unsigned char* data, size_t size, int wantSize, IconImage& image) {
    if (!data) return false;
    if (size >= 8 && png_sig_cmp(data, 0, 8) == 0) {
        std::vector<uint8_t> alpha;
        if (!DecodePngRgba(data, size, image.Colour, &alpha)) return false;
        image.Mask.assign(alpha.size(), false);
        // The mask is on or off, so alpha is cut at 128: 127 is transparent and 128 is opaque.
        for (size_t i = 0; i < alpha.size(); ++i) image.Mask[i] = alpha[i] < 128;
        image.IsCursor = false;
        image.HotSpot = POINT{0, 0};
        return true;
    }
    if (size < 6 || Le16(data) != 0 || (Le16(data + 2) != 1 && Le16(data + 2) != 2)) return false;
    bool cursor = Le16(data + 2) == 2;
    size_t count = Le16(data + 4);
    // Proves that the whole directory of 16-byte entries is present before the loop reads it.
    if (count == 0 || count > (size - 6) / 16) return false;
    // The entry closest in size, the most colours on a tie.
    size_t best = 0;
    int bestScore = 0;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* e = data + 6 + i * 16;
        // The width is one byte, in which 0 stands for 256.
        int w = e[0] ? e[0] : 256;
        // In a cursor's entry these two bytes hold the hot spot's y, not a colour depth, so they
        // must not affect the score.
        int bpp = cursor ? 0 : Le16(e + 6);
        // The lowest score wins. Wanting 32, an entry of 32 at 32 bits scores -32, at 8 bits -8,
        // and one of 48 at 32 bits 15968. With no wanted size the index takes the place of the
        // distance, which favours the first entry.
        int score = (wantSize ? std::abs(w - wantSize) * 1000 : static_cast<int>(i) * 1000) - bpp;
        if (i == 0 || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    const unsigned char* e = data + 6 + best * 16;
    uint32_t bytes = Le32(e + 8), offset = Le32(e + 12);
    // Written as a subtraction because offset + bytes could wrap in 32 bits.
    if (offset > size || bytes > size - offset) return false;
    const unsigned char* p = data + offset;
    // Set before the pixels are decoded, so a false return can leave image partly filled; the
    // callers here then drop it.
    image.IsCursor = cursor;
    image.HotSpot = cursor ? POINT{Le16(e + 4), Le16(e + 6)} : POINT{0, 0};
    // An entry may hold a whole PNG instead of a DIB; its alpha then supplies the mask.
    if (bytes >= 8 && png_sig_cmp(p, 0, 8) == 0) {
        std::vector<uint8_t> alpha;
        if (!DecodePngRgba(p, bytes, image.Colour, &alpha)) return false;
        image.Mask.assign(alpha.size(), false);
        for (size_t i = 0; i < alpha.size(); ++i) image.Mask[i] = alpha[i] < 128;
        return true;
    }
    Dib dib;
    size_t end = 0;
    if (!ReadDib(p, bytes, 0, 2, dib, &end)) return false;
    int w = dib.pixels.Width, h = dib.pixels.Height;
    image.Colour = std::move(dib.pixels);
    image.Mask.assign(static_cast<size_t>(w) * h, false);
    // Real alpha takes precedence, and the AND mask after the colour bits is then not read.
    if (dib.hasAlpha) {
        for (size_t i = 0; i < image.Mask.size(); ++i) image.Mask[i] = dib.alpha[i] < 128;
        return true;
    }
    // The AND mask follows the colour bits: 1 bit a pixel, rows bottom-up.
    size_t stride = ((static_cast<size_t>(w) + 31) / 32) * 4;
    if (end > bytes || stride * h > bytes - end) return true;  // no mask: opaque
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = p + end + stride * (h - 1 - y);
        // The leftmost pixel is the high bit: x = 10 is byte 1 shifted right by 5. A set bit means
        // transparent.
        for (int x = 0; x < w; ++x) image.Mask[static_cast<size_t>(y) * w + x] = (row[x / 8] >> (7 - x % 8)) & 1;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Icons and cursors

namespace {

// SystemIcon calls this with the lock already held, so Lock() must be a mutex that the same thread
// can take again.
HICON NewIcon(IconImage image) {
    std::lock_guard lock(Lock());
    auto* icon = new Icon;
    icon->image = std::move(image);
    return static_cast<HICON>(Register(icon));
}

// The bytes belong to the module and must not be freed. size is written only when the resource is
// found, so callers start it at 0.
const unsigned char* ResourceBytes(HINSTANCE instance, LPCSTR name, LPCSTR type, size_t& size) {
    HRSRC res = FindResourceA(instance, name, type);
    if (!res) return nullptr;
    HGLOBAL data = LoadResource(instance, res);
    size = SizeofResource(instance, res);
    return static_cast<const unsigned char*>(LockResource(data));
}

// System icons (a null module): stable blank handles, one per id.
HICON SystemIcon(LPCSTR name) {
    // Allocated once and never freed, so the list is not torn down by static destructors at exit.
    static std::vector<std::pair<uintptr_t, HICON>>* known = new std::vector<std::pair<uintptr_t, HICON>>;
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (!IS_INTRESOURCE(name)) return nullptr;
    // Held over both the search and the insertion, so two threads asking for the same id get the
    // same handle.
    std::lock_guard lock(Lock());
    for (auto& [k, h] : *known)
        if (k == id) return h;
    IconImage image;
    image.Colour = Surface(32, 32, 0);
    // Every pixel is transparent, so drawing the icon normally changes nothing.
    image.Mask.assign(32 * 32, true);
    HICON h = NewIcon(std::move(image));
    // The mark makes DestroyIcon report success but keep the object, so the handle stays good for
    // later calls with this id.
    static_cast<Object*>(static_cast<void*>(h))->stock = true;
    known->emplace_back(id, h);
    return h;
}

HICON LoadIconResource(HINSTANCE instance, LPCSTR name, int want) {
    if (!instance) return SystemIcon(name);
    size_t size = 0;
    const unsigned char* data = ResourceBytes(instance, name, RT_GROUP_ICON, size);
    if (!data) return nullptr;
    IconImage image;
    if (!DecodeIcon(data, size, want, image)) return nullptr;
    // The call asked for an icon, so the result is one even if the bytes carry the cursor type.
    image.IsCursor = false;
    return NewIcon(std::move(image));
}

}  // namespace

// The pointer leads into the icon object itself and the lock is released on return. A caller must
// hold the lock around the call and its use of the image, as GetIconInfo, CopyIcon and DrawIconEx
// do.
const IconImage* mirvane::IconImageOf(HICON icon) {
    std::lock_guard lock(Lock());
    auto* i = static_cast<Icon*>(Find(icon, Kind::Icon));
    return i ? &i->image : nullptr;
}

// The resource must hold what DecodeBmp accepts, a complete BMP file with its 'BM' header or a
// PNG; a bare DIB is refused.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
    size_t size = 0;
    const unsigned char* data = ResourceBytes(instance, name, RT_BITMAP, size);
    Surface s;
    if (!data || !DecodeBmp(data, size, s)) return nullptr;
    return CreateBitmapFromSurface(s);
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) { return LoadIconResource(instance, name, 32); }

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
    (void)cy;
    std::vector<unsigned char> file;
    const unsigned char* data = nullptr;
    size_t size = 0;
    if (flags & LR_LOADFROMFILE) {
        // A file needs a real string, and a small integer id cast to a pointer must not reach
        // fopen.
        if (!name || IS_INTRESOURCE(name)) return nullptr;
        std::FILE* f = std::fopen(name, "rb");
        if (!f) return nullptr;
        unsigned char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) file.insert(file.end(), buf, buf + n);
        std::fclose(f);
        data = file.data();
        size = file.size();
    } else if (type == IMAGE_CURSOR) {
        return LoadCursorA(instance, name);  // cursors belong to the window manager
    } else if (type == IMAGE_BITMAP) {
        data = ResourceBytes(instance, name, RT_BITMAP, size);
    } else if (!instance) {
        return SystemIcon(name);
    } else {
        data = ResourceBytes(instance, name, type == IMAGE_CURSOR ? RT_GROUP_CURSOR : RT_GROUP_ICON, size);
    }
    if (!data) return nullptr;
    if (type == IMAGE_BITMAP) {
        Surface s;
        if (!DecodeBmp(data, size, s)) return nullptr;
        return CreateBitmapFromSurface(s);
    }
    // The width only selects the entry of the icon file and nothing is scaled. Zero without
    // LR_DEFAULTSIZE lets DecodeIcon favour the first entry.
    int want = cx ? cx : (flags & LR_DEFAULTSIZE) ? 32 : 0;
    IconImage image;
    if (!DecodeIcon(data, size, want, image)) return nullptr;
    // The requested type decides, not the type stored in the file.
    image.IsCursor = type == IMAGE_CURSOR;
    return NewIcon(std::move(image));
}

HICON CreateIconIndirect(ICONINFO* info) {
    if (!info) return nullptr;
    Surface* colour = SurfaceOfBitmap(info->hbmColor);
    Surface* mask = SurfaceOfBitmap(info->hbmMask);
    if (!colour && !mask) return nullptr;
    IconImage image;
    // With only a mask given, the picture is black and takes the mask's size.
    image.Colour = colour ? *colour : Surface(mask->Width, mask->Height, 0);
    image.Mask.assign(static_cast<size_t>(image.Colour.Width) * image.Colour.Height, false);
    // The two bitmaps may differ in size, so only their common area is read; colour pixels outside
    // the mask stay opaque.
    if (mask)
        for (int y = 0; y < std::min(mask->Height, image.Colour.Height); ++y)
            for (int x = 0; x < std::min(mask->Width, image.Colour.Width); ++x)
                image.Mask[static_cast<size_t>(y) * image.Colour.Width + x] = (mask->At(x, y) & 0xFFFFFF) != 0;
    image.IsCursor = !info->fIcon;
    image.HotSpot = POINT{static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)};
    return NewIcon(std::move(image));
}

BOOL GetIconInfo(HICON icon, ICONINFO* info) {
    if (!info) return FALSE;
    IconImage copy;
    {
        std::lock_guard lock(Lock());
        const IconImage* image = IconImageOf(icon);
        if (!image) return FALSE;
        // Copied under the lock, so that the bitmaps below can be built after it is released even
        // if another thread destroys the icon.
        copy = *image;
    }
    Surface mask(copy.Colour.Width, copy.Colour.Height, 0);
    // White for transparent is what CreateIconIndirect reads back as a set mask, so an icon
    // survives the round trip.
    for (size_t i = 0; i < copy.Mask.size(); ++i) mask.Pixels[i] = copy.Mask[i] ? 0xFFFFFF : 0;
    info->fIcon = !copy.IsCursor;
    info->xHotspot = static_cast<DWORD>(copy.HotSpot.x);
    info->yHotspot = static_cast<DWORD>(copy.HotSpot.y);
    // Both bitmaps are new objects, which the caller has to delete.
    info->hbmColor = CreateBitmapFromSurface(copy.Colour);
    info->hbmMask = CreateBitmapFromSurface(mask);
    return TRUE;
}

HICON CopyIcon(HICON icon) {
    IconImage copy;
    {
        std::lock_guard lock(Lock());
        const IconImage* image = IconImageOf(icon);
        if (!image) return nullptr;
        copy = *image;
    }
    return NewIcon(std::move(copy));
}

BOOL DestroyIcon(HICON icon) {
    std::lock_guard lock(Lock());
    auto* i = static_cast<Icon*>(Find(icon, Kind::Icon));
    if (!i) return FALSE;
    // Stock icons are shared through SystemIcon's list, so they stay registered and the call still
    // reports success.
    if (!i->stock) Unregister(i);
    return TRUE;
}

BOOL DrawIconEx(HDC h, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT flags) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    const IconImage* image = IconImageOf(icon);
    if (!dc || !image) return FALSE;
    const Surface& src = image->Colour;
    if (src.Width == 0 || src.Height == 0) return TRUE;
    // Zero or less means the picture's own size, which DrawIcon relies on when it passes zeros.
    if (width <= 0) width = src.Width;
    if (height <= 0) height = src.Height;
    Painter p(*dc);
    if (!p.Ok()) return TRUE;
    RECT r = ToDevice(*dc, x, y, x + width, y + height);
    p.ForRect(r, [&](int px, int py) {
        // Nearest-neighbour scaling: for 32 pixels drawn 48 wide, offset 47 reads column 47 * 32 /
        // 48 = 31. The product is taken in 64 bits so that large sizes do not overflow.
        int sx = static_cast<int>(static_cast<int64_t>(px - r.left) * src.Width / width);
        int sy = static_cast<int>(static_cast<int64_t>(py - r.top) * src.Height / height);
        bool transparent = image->Mask[static_cast<size_t>(sy) * src.Width + sx];
        // DI_MASK alone paints the mask in white and black, DI_IMAGE alone paints all pixels, and
        // otherwise transparent pixels leave the surface as it was.
        if ((flags & DI_NORMAL) == DI_MASK) p.At(px, py) = transparent ? 0xFFFFFF : 0;
        else if ((flags & DI_NORMAL) == DI_IMAGE || !transparent) p.At(px, py) = src.At(sx, sy);
    });
    return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }
