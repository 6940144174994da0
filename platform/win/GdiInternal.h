// The objects behind the painting handles, shared by the painting units.
#pragma once

#include "win/BuiltinFont.h"
#include "win/Gdi.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace mirvane::gdi {

enum class Kind { Pen, Brush, Font, Bitmap, Icon };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
    int selected = 0;  // DCs holding it
    bool pendingDelete = false;  // deleted while selected: freed when let go
};

struct Pen : Object {
    Pen() : Object(Kind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
};

struct Brush : Object {
    Brush() : Object(Kind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF colour = 0;
    int hatch = 0;
    bool pattern = false;
    Surface patternPixels;
};

struct Font : Object {
    Font() : Object(Kind::Font) {}
    LOGFONTA log{};
    const fontdata::Face* face = nullptr;
};

struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}
    Surface pixels;
    int bitsPixel = 32;
};

struct Icon : Object {
    Icon() : Object(Kind::Icon) {}
    IconImage image;
};

struct DcState {
    Pen* pen = nullptr;
    Brush* brush = nullptr;
    Font* font = nullptr;
    Bitmap* bitmap = nullptr;  // memory DCs
    COLORREF text = 0;
    COLORREF bk = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT textAlign = 0;
    POINT pos{0, 0};
    POINT windowOrg{0, 0};
    POINT viewportOrg{0, 0};
    POINT brushOrg{0, 0};
    // Extra clipping in surface coordinates: disjoint rectangles, or none
    // set (the base clip alone).
    bool hasClip = false;
    std::vector<RECT> clip;
};

struct Dc {
    bool memory = false;
    Surface* surface = nullptr;  // window DCs
    POINT origin{0, 0};
    RECT baseClip{0, 0, 0, 0};
    DcState state;
    std::vector<DcState> saved;

    Surface* Target() const { return memory ? (state.bitmap ? &state.bitmap->pixels : nullptr) : surface; }
    // Logical to surface coordinates.
    int Dx() const { return origin.x + state.viewportOrg.x - state.windowOrg.x; }
    int Dy() const { return origin.y + state.viewportOrg.y - state.windowOrg.y; }
    // The visible area in surface coordinates, as disjoint rectangles.
    std::vector<RECT> Visible() const;
};

// The registry of live objects; handles are their addresses.
std::recursive_mutex& Lock();
Object* Find(const void* handle, Kind kind);
Dc* FindDc(HDC dc);
HGDIOBJ Register(Object* object);  // takes ownership
void Unregister(Object* object);   // frees it
// Drops one DC's hold; frees an object deleted while held.
void Release(Object* object);

// The face that draws a font.
const fontdata::Face* MatchFace(const LOGFONTA& log);

// Draws pixel colour `src` onto `dst` with a binary raster operation.
uint32_t Rop2(int mode, uint32_t pen, uint32_t dst);
// A ternary raster operation on pattern, source and destination.
uint32_t Rop3(BYTE rop, uint32_t pat, uint32_t src, uint32_t dst);

inline RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) r = RECT{0, 0, 0, 0};
    return r;
}

inline bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

inline RECT ToDevice(const Dc& dc, int left, int top, int right, int bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return RECT{left + dc.Dx(), top + dc.Dy(), right + dc.Dx(), bottom + dc.Dy()};
}

// Writes pixels of one DC in surface coordinates, inside its clip.
class Painter {
public:
    explicit Painter(Dc& dc) : dc_(dc), s_(dc.Target()), vis_(dc.Visible()) {}
    bool Ok() const { return s_ && !vis_.empty(); }
    int Dx() const { return dc_.Dx(); }
    int Dy() const { return dc_.Dy(); }
    bool Visible(int x, int y) const {
        for (const RECT& r : vis_)
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
        return false;
    }
    uint32_t& At(int x, int y) { return s_->At(x, y); }
    // Calls fn(x, y) for every visible pixel of the surface rectangle.
    template <typename Fn>
    void ForRect(RECT r, Fn fn) {
        for (const RECT& v : vis_) {
            RECT i = Intersect(r, v);
            for (int y = i.top; y < i.bottom; ++y)
                for (int x = i.left; x < i.right; ++x) fn(x, y);
        }
    }
    void Rop2Pixel(int x, int y, uint32_t pen) {
        if (Visible(x, y)) At(x, y) = Rop2(dc_.state.rop2, pen, At(x, y));
    }
    // The brush's colour at a surface pixel; false for a hollow brush or a
    // hatch gap in transparent mode.
    bool BrushPixel(const Brush* b, int x, int y, uint32_t& out) const {
        if (!b || b->style == BS_NULL) return false;
        if (b->pattern) {
            const Surface& p = b->patternPixels;
            int px = ((x - dc_.state.brushOrg.x) % p.Width + p.Width) % p.Width;
            int py = ((y - dc_.state.brushOrg.y) % p.Height + p.Height) % p.Height;
            out = p.At(px, py);
            return true;
        }
        if (b->style == BS_HATCHED) {
            int hx = ((x - dc_.state.brushOrg.x) % 8 + 8) % 8, hy = ((y - dc_.state.brushOrg.y) % 8 + 8) % 8;
            bool on = false;
            switch (b->hatch) {
                case HS_HORIZONTAL: on = hy == 7; break;
                case HS_VERTICAL: on = hx == 7; break;
                case HS_FDIAGONAL: on = hx == hy; break;
                case HS_BDIAGONAL: on = hx == 7 - hy; break;
                case HS_CROSS: on = hx == 7 || hy == 7; break;
                default: on = hx == hy || hx == 7 - hy; break;
            }
            if (on) {
                out = ColorRefToPixel(b->colour);
                return true;
            }
            if (dc_.state.bkMode != OPAQUE) return false;
            out = ColorRefToPixel(dc_.state.bk);
            return true;
        }
        out = ColorRefToPixel(b->colour);
        return true;
    }
    void FillBrush(RECT r, const Brush* b, bool useRop2) {
        if (!b || b->style == BS_NULL) return;
        ForRect(r, [&](int x, int y) {
            uint32_t c;
            if (!BrushPixel(b, x, y, c)) return;
            At(x, y) = useRop2 ? Rop2(dc_.state.rop2, c, At(x, y)) : c;
        });
    }
    Dc& dc() { return dc_; }

private:
    Dc& dc_;
    Surface* s_;
    std::vector<RECT> vis_;
};

}  // namespace mirvane::gdi
