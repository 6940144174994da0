// Device contexts, objects, lines, rectangles, edges, frame controls and
// block transfers over in-memory surfaces.
#include "win/Gdi.h"

#include "win/GdiInternal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace mirvane::gdi {

namespace {

struct Registry {
    std::recursive_mutex mutex;
    std::unordered_map<const void*, std::unique_ptr<Object>> objects;
    std::unordered_map<const void*, std::unique_ptr<Dc>> dcs;
};

Registry& Reg() {
    static Registry* r = new Registry;  // lives until exit: stock objects stay valid
    return *r;
}

}  // namespace

std::recursive_mutex& Lock() { return Reg().mutex; }

Object* Find(const void* handle, Kind kind) {
    auto it = Reg().objects.find(handle);
    if (it == Reg().objects.end() || it->second->kind != kind) return nullptr;
    return it->second.get();
}

static Object* FindAny(const void* handle) {
    auto it = Reg().objects.find(handle);
    return it == Reg().objects.end() ? nullptr : it->second.get();
}

Dc* FindDc(HDC dc) {
    auto it = Reg().dcs.find(dc);
    return it == Reg().dcs.end() ? nullptr : it->second.get();
}

HGDIOBJ Register(Object* object) {
    Reg().objects.emplace(object, std::unique_ptr<Object>(object));
    return object;
}

void Unregister(Object* object) { Reg().objects.erase(object); }

void Release(Object* object) {
    if (!object) return;
    if (--object->selected <= 0 && object->pendingDelete) Unregister(object);
}

uint32_t Rop2(int mode, uint32_t pen, uint32_t dst) {
    unsigned table = static_cast<unsigned>(mode - 1) & 0xF;
    uint32_t r = 0;
    if (table & 1) r |= ~pen & ~dst;
    if (table & 2) r |= ~pen & dst;
    if (table & 4) r |= pen & ~dst;
    if (table & 8) r |= pen & dst;
    return r & 0xFFFFFF;
}

uint32_t Rop3(BYTE rop, uint32_t pat, uint32_t src, uint32_t dst) {
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((rop >> i) & 1)) continue;
        uint32_t p = (i & 4) ? pat : ~pat;
        uint32_t s = (i & 2) ? src : ~src;
        uint32_t d = (i & 1) ? dst : ~dst;
        r |= p & s & d;
    }
    return r & 0xFFFFFF;
}

std::vector<RECT> Dc::Visible() const {
    std::vector<RECT> out;
    Surface* s = Target();
    if (!s) return out;
    RECT base = RECT{0, 0, s->Width, s->Height};
    if (!memory) base = Intersect(base, baseClip);
    if (Empty(base)) return out;
    if (!state.hasClip) {
        out.push_back(base);
        return out;
    }
    for (const RECT& r : state.clip) {
        RECT c = Intersect(r, base);
        if (!Empty(c)) out.push_back(c);
    }
    return out;
}

}  // namespace mirvane::gdi

using namespace mirvane;
using namespace mirvane::gdi;

// ---------------------------------------------------------------------------
// Geometry

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (!rect) return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}
BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }
BOOL CopyRect(LPRECT dst, const RECT* src) {
    if (!dst || !src) return FALSE;
    *dst = *src;
    return TRUE;
}
BOOL IsRectEmpty(const RECT* rect) { return !rect || Empty(*rect); }
BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    *dst = Intersect(*a, *b);
    return !Empty(*dst);
}
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    if (Empty(*a)) *dst = *b;
    else if (Empty(*b)) *dst = *a;
    else
        *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    if (Empty(*dst)) {
        *dst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    return TRUE;
}
BOOL OffsetRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}
BOOL InflateRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}
BOOL PtInRect(const RECT* rect, POINT pt) {
    return rect && pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom;
}

// ---------------------------------------------------------------------------
// System colours

namespace {

constexpr int kSysColorCount = COLOR_ENDCOLORS + 1;

// The classic Windows scheme.
constexpr std::array<COLORREF, kSysColorCount> kClassic = {
    RGB(192, 192, 192),  // scroll bar
    RGB(0, 128, 128),    // desktop
    RGB(0, 0, 128),      // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(192, 192, 192),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(192, 192, 192),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(0, 0, 0),        // 3-D dark shadow
    RGB(223, 223, 223),  // 3-D light
    RGB(0, 0, 0),        // tooltip text
    RGB(255, 255, 225),  // tooltip background
    RGB(180, 180, 180),  // (unused)
    RGB(0, 0, 255),      // hot-tracked item
    RGB(16, 132, 208),   // gradient of the active caption
    RGB(181, 181, 181),  // gradient of the inactive caption
    RGB(0, 0, 128),      // menu highlight
    RGB(192, 192, 192),  // menu bar
};

std::array<COLORREF, kSysColorCount>& SysColors() {
    static std::array<COLORREF, kSysColorCount> colours = kClassic;
    return colours;
}

std::array<Brush*, kSysColorCount>& SysBrushes() {
    static std::array<Brush*, kSysColorCount> brushes{};
    return brushes;
}

Brush* NewStockBrush(UINT style, COLORREF colour) {
    auto* b = new Brush;
    b->stock = true;
    b->style = style;
    b->colour = colour;
    Register(b);
    return b;
}

}  // namespace

DWORD GetSysColor(int index) {
    if (index < 0 || index >= kSysColorCount) return 0;
    std::lock_guard lock(Lock());
    return SysColors()[index];
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= kSysColorCount) return nullptr;
    std::lock_guard lock(Lock());
    Brush*& b = SysBrushes()[index];
    if (!b) b = NewStockBrush(BS_SOLID, SysColors()[index]);
    return reinterpret_cast<HBRUSH>(b);
}

void mirvane::SetSysColor(int index, COLORREF colour) {
    if (index < 0 || index >= kSysColorCount) return;
    std::lock_guard lock(Lock());
    SysColors()[index] = colour & 0xFFFFFF;
    if (Brush* b = SysBrushes()[index]) b->colour = colour & 0xFFFFFF;
}

void mirvane::ResetSysColors() {
    std::lock_guard lock(Lock());
    for (int i = 0; i < kSysColorCount; ++i) mirvane::SetSysColor(i, kClassic[i]);
}

// ---------------------------------------------------------------------------
// Surfaces

Surface::Surface(int width, int height, uint32_t fill)
    : Width(std::max(width, 0)),
      Height(std::max(height, 0)),
      Pixels(static_cast<size_t>(Width) * Height, fill) {}

void Surface::Resize(int width, int height, uint32_t fill) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == Width && height == Height) return;
    std::vector<uint32_t> next(static_cast<size_t>(width) * height, fill);
    for (int y = 0; y < std::min(height, Height); ++y)
        for (int x = 0; x < std::min(width, Width); ++x)
            next[static_cast<size_t>(y) * width + x] = Pixels[static_cast<size_t>(y) * Width + x];
    Pixels.swap(next);
    Width = width;
    Height = height;
}

// ---------------------------------------------------------------------------
// Stock objects

namespace {

struct Stock {
    std::array<HGDIOBJ, 20> objects{};
    Bitmap* defaultBitmap = nullptr;
};

Pen* NewStockPen(int style, COLORREF colour) {
    auto* p = new Pen;
    p->stock = true;
    p->style = style;
    p->colour = colour;
    Register(p);
    return p;
}

Font* NewStockFont(LONG height, LONG weight, const char* face) {
    auto* f = new Font;
    f->stock = true;
    f->log.lfHeight = height;
    f->log.lfWeight = weight;
    f->log.lfCharSet = ANSI_CHARSET;
    std::snprintf(f->log.lfFaceName, LF_FACESIZE, "%s", face);
    f->face = MatchFace(f->log);
    Register(f);
    return f;
}

Stock& Stocks() {
    static Stock* s = [] {
        auto* st = new Stock;
        st->objects[WHITE_BRUSH] = NewStockBrush(BS_SOLID, RGB(255, 255, 255));
        st->objects[LTGRAY_BRUSH] = NewStockBrush(BS_SOLID, RGB(192, 192, 192));
        st->objects[GRAY_BRUSH] = NewStockBrush(BS_SOLID, RGB(128, 128, 128));
        st->objects[DKGRAY_BRUSH] = NewStockBrush(BS_SOLID, RGB(64, 64, 64));
        st->objects[BLACK_BRUSH] = NewStockBrush(BS_SOLID, RGB(0, 0, 0));
        st->objects[NULL_BRUSH] = NewStockBrush(BS_NULL, 0);
        st->objects[WHITE_PEN] = NewStockPen(PS_SOLID, RGB(255, 255, 255));
        st->objects[BLACK_PEN] = NewStockPen(PS_SOLID, RGB(0, 0, 0));
        st->objects[NULL_PEN] = NewStockPen(PS_NULL, 0);
        st->objects[OEM_FIXED_FONT] = NewStockFont(-11, FW_NORMAL, "Terminal");
        st->objects[ANSI_FIXED_FONT] = NewStockFont(-11, FW_NORMAL, "Courier");
        st->objects[ANSI_VAR_FONT] = NewStockFont(-11, FW_NORMAL, "MS Sans Serif");
        st->objects[SYSTEM_FONT] = NewStockFont(-14, FW_BOLD, "System");
        st->objects[DEVICE_DEFAULT_FONT] = NewStockFont(-14, FW_BOLD, "System");
        st->objects[SYSTEM_FIXED_FONT] = NewStockFont(-11, FW_NORMAL, "Fixedsys");
        st->objects[DEFAULT_GUI_FONT] = NewStockFont(-11, FW_NORMAL, "MS Sans Serif");
        auto* b = new Bitmap;
        b->stock = true;
        b->bitsPixel = 1;
        b->pixels = Surface(1, 1, 0);
        Register(b);
        st->defaultBitmap = b;
        return st;
    }();
    return *s;
}

DcState DefaultState() {
    Stock& s = Stocks();
    DcState st;
    st.pen = static_cast<Pen*>(s.objects[BLACK_PEN]);
    st.brush = static_cast<Brush*>(s.objects[WHITE_BRUSH]);
    st.font = static_cast<Font*>(s.objects[SYSTEM_FONT]);
    return st;
}

void Hold(DcState& st, int delta) {
    for (Object* o : {static_cast<Object*>(st.pen), static_cast<Object*>(st.brush), static_cast<Object*>(st.font),
                      static_cast<Object*>(st.bitmap)}) {
        if (!o) continue;
        if (delta > 0) o->selected++;
        else Release(o);
    }
}

HDC NewDc(std::unique_ptr<Dc> dc) {
    Hold(dc->state, 1);
    HDC h = reinterpret_cast<HDC>(dc.get());
    Reg().dcs.emplace(dc.get(), std::move(dc));
    return h;
}

}  // namespace

HGDIOBJ GetStockObject(int index) {
    std::lock_guard lock(Lock());
    if (index < 0 || index >= static_cast<int>(Stocks().objects.size())) return nullptr;
    return Stocks().objects[index];
}

// ---------------------------------------------------------------------------
// Device contexts

HDC mirvane::CreateSurfaceDC(Surface* surface, POINT origin, const RECT& clip) {
    std::lock_guard lock(Lock());
    auto dc = std::make_unique<Dc>();
    dc->surface = surface;
    dc->origin = origin;
    dc->baseClip = clip;
    dc->state = DefaultState();
    return NewDc(std::move(dc));
}

void mirvane::RetargetSurfaceDC(HDC h, Surface* surface, POINT origin, const RECT& clip) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc || dc->memory) return;
    dc->surface = surface;
    dc->origin = origin;
    dc->baseClip = clip;
}

Surface* mirvane::SurfaceOfDC(HDC h) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    return dc ? dc->Target() : nullptr;
}

POINT mirvane::OriginOfDC(HDC h) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    return dc ? dc->origin : POINT{0, 0};
}

bool mirvane::IsDC(HDC h) {
    std::lock_guard lock(Lock());
    return FindDc(h) != nullptr;
}

HDC CreateCompatibleDC(HDC) {
    std::lock_guard lock(Lock());
    auto dc = std::make_unique<Dc>();
    dc->memory = true;
    dc->state = DefaultState();
    dc->state.bitmap = Stocks().defaultBitmap;
    return NewDc(std::move(dc));
}

BOOL DeleteDC(HDC h) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return FALSE;
    Hold(dc->state, -1);
    for (DcState& s : dc->saved) Hold(s, -1);
    Reg().dcs.erase(dc);
    return TRUE;
}

int SaveDC(HDC h) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return 0;
    dc->saved.push_back(dc->state);
    Hold(dc->state, 1);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC h, int savedDC) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return FALSE;
    int n = static_cast<int>(dc->saved.size());
    int target = savedDC < 0 ? n + savedDC + 1 : savedDC;
    if (target < 1 || target > n) return FALSE;
    Hold(dc->state, -1);
    dc->state = dc->saved[target - 1];
    for (int i = target; i < n; ++i) Hold(dc->saved[i], -1);
    dc->saved.resize(target - 1);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Clipping and origins

static int ClipKind(const Dc& dc) {
    std::vector<RECT> v = dc.Visible();
    return v.empty() ? NULLREGION : v.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

static void EnsureClip(Dc& dc) {
    if (dc.state.hasClip) return;
    dc.state.hasClip = true;
    dc.state.clip = dc.Visible();
    if (dc.memory || !dc.Target()) return;
    // The base clip follows the window; keep the explicit clip unbounded
    // except for what was taken out.
    dc.state.clip = {RECT{-(1 << 28), -(1 << 28), 1 << 28, 1 << 28}};
}

int ExcludeClipRect(HDC h, int left, int top, int right, int bottom) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return ERROR;
    EnsureClip(*dc);
    RECT ex = ToDevice(*dc, left, top, right, bottom);
    std::vector<RECT> out;
    for (const RECT& r : dc->state.clip) {
        RECT i = Intersect(r, ex);
        if (Empty(i)) {
            out.push_back(r);
            continue;
        }
        if (r.top < i.top) out.push_back(RECT{r.left, r.top, r.right, i.top});
        if (i.bottom < r.bottom) out.push_back(RECT{r.left, i.bottom, r.right, r.bottom});
        if (r.left < i.left) out.push_back(RECT{r.left, i.top, i.left, i.bottom});
        if (i.right < r.right) out.push_back(RECT{i.right, i.top, r.right, i.bottom});
    }
    dc->state.clip = out;
    return ClipKind(*dc);
}

int IntersectClipRect(HDC h, int left, int top, int right, int bottom) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return ERROR;
    EnsureClip(*dc);
    RECT in = ToDevice(*dc, left, top, right, bottom);
    std::vector<RECT> out;
    for (const RECT& r : dc->state.clip) {
        RECT i = Intersect(r, in);
        if (!Empty(i)) out.push_back(i);
    }
    dc->state.clip = out;
    return ClipKind(*dc);
}

int GetClipBox(HDC h, LPRECT rect) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc || !rect) return ERROR;
    std::vector<RECT> v = dc->Visible();
    RECT box{0, 0, 0, 0};
    for (const RECT& r : v) UnionRect(&box, &box, &r);
    if (!v.empty()) OffsetRect(&box, -dc->Dx(), -dc->Dy());
    *rect = box;
    return ClipKind(*dc);
}

static BOOL SetOrg(HDC h, POINT DcState::*which, int x, int y, LPPOINT old) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return FALSE;
    if (old) *old = dc->state.*which;
    dc->state.*which = POINT{x, y};
    return TRUE;
}

static BOOL GetOrg(HDC h, POINT DcState::*which, LPPOINT point) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc || !point) return FALSE;
    *point = dc->state.*which;
    return TRUE;
}

BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old) { return SetOrg(dc, &DcState::windowOrg, x, y, old); }
BOOL GetWindowOrgEx(HDC dc, LPPOINT point) { return GetOrg(dc, &DcState::windowOrg, point); }
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old) { return SetOrg(dc, &DcState::viewportOrg, x, y, old); }
BOOL GetViewportOrgEx(HDC dc, LPPOINT point) { return GetOrg(dc, &DcState::viewportOrg, point); }
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT old) { return SetOrg(dc, &DcState::brushOrg, x, y, old); }

// ---------------------------------------------------------------------------
// Objects

HGDIOBJ SelectObject(HDC h, HGDIOBJ object) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    Object* o = FindAny(object);
    if (!dc || !o) return nullptr;
    Object* old = nullptr;
    switch (o->kind) {
        case Kind::Pen: old = dc->state.pen; dc->state.pen = static_cast<Pen*>(o); break;
        case Kind::Brush: old = dc->state.brush; dc->state.brush = static_cast<Brush*>(o); break;
        case Kind::Font: old = dc->state.font; dc->state.font = static_cast<Font*>(o); break;
        case Kind::Bitmap: {
            if (!dc->memory) return nullptr;
            auto* b = static_cast<Bitmap*>(o);
            // A bitmap is in one memory DC at a time.
            if (b != dc->state.bitmap && b->selected > 0 && !b->stock) return nullptr;
            old = dc->state.bitmap;
            dc->state.bitmap = b;
            break;
        }
        case Kind::Icon: return nullptr;
    }
    o->selected++;
    Release(old);
    return old;
}

BOOL DeleteObject(HGDIOBJ object) {
    std::lock_guard lock(Lock());
    Object* o = FindAny(object);
    if (!o || o->kind == Kind::Icon) return FALSE;
    if (o->stock) return TRUE;
    // As on Windows NT, an object still selected goes when it is let go.
    if (o->selected > 0) {
        o->pendingDelete = true;
        return TRUE;
    }
    Unregister(o);
    return TRUE;
}

HGDIOBJ GetCurrentObject(HDC h, UINT type) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return nullptr;
    switch (type) {
        case OBJ_PEN: return dc->state.pen;
        case OBJ_BRUSH: return dc->state.brush;
        case OBJ_FONT: return dc->state.font;
        case OBJ_BITMAP: return dc->state.bitmap;
        default: return nullptr;
    }
}

DWORD GetObjectType(HGDIOBJ object) {
    std::lock_guard lock(Lock());
    if (Dc* dc = FindDc(static_cast<HDC>(object))) return dc->memory ? OBJ_MEMDC : OBJ_DC;
    Object* o = FindAny(object);
    if (!o) return 0;
    switch (o->kind) {
        case Kind::Pen: return OBJ_PEN;
        case Kind::Brush: return OBJ_BRUSH;
        case Kind::Font: return OBJ_FONT;
        case Kind::Bitmap: return OBJ_BITMAP;
        case Kind::Icon: return 0;
    }
    return 0;
}

HPEN CreatePen(int style, int width, COLORREF colour) {
    std::lock_guard lock(Lock());
    auto* p = new Pen;
    p->style = style & PS_STYLE_MASK;
    if (p->style > PS_INSIDEFRAME) p->style = PS_SOLID;
    p->width = std::max(width, 1);
    p->colour = colour & 0xFFFFFF;
    return static_cast<HPEN>(Register(p));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    std::lock_guard lock(Lock());
    auto* b = new Brush;
    b->colour = colour & 0xFFFFFF;
    return static_cast<HBRUSH>(Register(b));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF colour) {
    std::lock_guard lock(Lock());
    auto* b = new Brush;
    b->style = BS_HATCHED;
    b->hatch = std::clamp(hatch, HS_HORIZONTAL, HS_DIAGCROSS);
    b->colour = colour & 0xFFFFFF;
    return static_cast<HBRUSH>(Register(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* log) {
    if (!log) return nullptr;
    if (log->lbStyle == BS_NULL) {
        std::lock_guard lock(Lock());
        auto* b = new Brush;
        b->style = BS_NULL;
        return static_cast<HBRUSH>(Register(b));
    }
    if (log->lbStyle == BS_HATCHED) return CreateHatchBrush(static_cast<int>(log->lbHatch), log->lbColor);
    return CreateSolidBrush(log->lbColor);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    std::lock_guard lock(Lock());
    auto* src = static_cast<Bitmap*>(Find(bitmap, Kind::Bitmap));
    if (!src || src->pixels.Width == 0 || src->pixels.Height == 0) return nullptr;
    auto* b = new Brush;
    b->pattern = true;
    b->patternPixels = src->pixels;
    return static_cast<HBRUSH>(Register(b));
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    if (width < 0 || height < 0 || static_cast<int64_t>(width) * height > (1 << 28)) return nullptr;
    std::lock_guard lock(Lock());
    auto* b = new Bitmap;
    b->pixels = Surface(width, height, 0);
    return static_cast<HBITMAP>(Register(b));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (width < 0 || height < 0 || planes != 1 || static_cast<int64_t>(width) * height > (1 << 28))
        return nullptr;
    if (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32) return nullptr;
    std::lock_guard lock(Lock());
    auto* b = new Bitmap;
    b->bitsPixel = static_cast<int>(bitsPerPixel);
    b->pixels = Surface(width, height, 0);
    if (bits) {
        // Rows are padded to 16 bits, as CreateBitmap expects.
        const auto* p = static_cast<const unsigned char*>(bits);
        int stride = ((width * static_cast<int>(bitsPerPixel) + 15) / 16) * 2;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned char* row = p + static_cast<size_t>(y) * stride;
                uint32_t v;
                if (bitsPerPixel == 1) v = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
                else if (bitsPerPixel == 24) v = row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
                else v = (row[x * 4] | (row[x * 4 + 1] << 8) | (row[x * 4 + 2] << 16)) & 0xFFFFFF;
                b->pixels.At(x, y) = v;
            }
    }
    return static_cast<HBITMAP>(Register(b));
}

Surface* mirvane::SurfaceOfBitmap(HBITMAP bitmap) {
    std::lock_guard lock(Lock());
    auto* b = static_cast<Bitmap*>(Find(bitmap, Kind::Bitmap));
    return b ? &b->pixels : nullptr;
}

HBITMAP mirvane::CreateBitmapFromSurface(const Surface& surface) {
    std::lock_guard lock(Lock());
    auto* b = new Bitmap;
    b->pixels = surface;
    return static_cast<HBITMAP>(Register(b));
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
    std::lock_guard lock(Lock());
    Object* o = FindAny(object);
    if (!o) return 0;
    auto copy = [&](const auto& value) {
        int n = static_cast<int>(sizeof value);
        if (!buffer) return n;
        if (size < n) return 0;
        std::memcpy(buffer, &value, sizeof value);
        return n;
    };
    switch (o->kind) {
        case Kind::Font: return copy(static_cast<Font*>(o)->log);
        case Kind::Brush: {
            auto* b = static_cast<Brush*>(o);
            LOGBRUSH lb{b->style, b->colour, static_cast<ULONG_PTR>(b->hatch)};
            return copy(lb);
        }
        case Kind::Bitmap: {
            auto* b = static_cast<Bitmap*>(o);
            BITMAP bm{0, b->pixels.Width, b->pixels.Height, ((b->pixels.Width * b->bitsPixel + 15) / 16) * 2, 1,
                      static_cast<WORD>(b->bitsPixel), nullptr};
            return copy(bm);
        }
        case Kind::Pen: {
            struct {
                UINT style;
                POINT width;
                COLORREF colour;
            } lp{static_cast<UINT>(static_cast<Pen*>(o)->style), POINT{static_cast<Pen*>(o)->width, 0},
                 static_cast<Pen*>(o)->colour};
            return copy(lp);
        }
        case Kind::Icon: return 0;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// State

template <typename T, typename V>
static V Swap(HDC h, T DcState::*field, V value, V fail) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return fail;
    V old = static_cast<V>(dc->state.*field);
    dc->state.*field = static_cast<T>(value);
    return old;
}

template <typename T>
static T Read(HDC h, T DcState::*field, T fail) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    return dc ? dc->state.*field : fail;
}

int SetROP2(HDC dc, int mode) { return mode < R2_BLACK || mode > R2_WHITE ? 0 : Swap(dc, &DcState::rop2, mode, 0); }
int GetROP2(HDC dc) { return Read(dc, &DcState::rop2, 0); }
int SetBkMode(HDC dc, int mode) {
    return mode != TRANSPARENT && mode != OPAQUE ? 0 : Swap(dc, &DcState::bkMode, mode, 0);
}
int GetBkMode(HDC dc) { return Read(dc, &DcState::bkMode, 0); }
COLORREF SetBkColor(HDC dc, COLORREF c) { return Swap(dc, &DcState::bk, c & 0xFFFFFF, CLR_INVALID); }
COLORREF GetBkColor(HDC dc) { return Read(dc, &DcState::bk, CLR_INVALID); }
COLORREF SetTextColor(HDC dc, COLORREF c) { return Swap(dc, &DcState::text, c & 0xFFFFFF, CLR_INVALID); }
COLORREF GetTextColor(HDC dc) { return Read(dc, &DcState::text, CLR_INVALID); }
UINT SetTextAlign(HDC dc, UINT align) { return Swap(dc, &DcState::textAlign, align, 0xFFFFFFFFu); }
UINT GetTextAlign(HDC dc) { return Read(dc, &DcState::textAlign, 0xFFFFFFFFu); }

// ---------------------------------------------------------------------------
// Drawing

namespace {

// The on/off lengths of a styled cosmetic pen.
const std::vector<int>& DashPattern(int style) {
    static const std::vector<int> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3},
        solid{};
    switch (style) {
        case PS_DASH: return dash;
        case PS_DOT: return dot;
        case PS_DASHDOT: return dashDot;
        case PS_DASHDOTDOT: return dashDotDot;
        default: return solid;
    }
}

// Bresenham from a to b; the end point is left out unless `last`.
template <typename Fn>
void Walk(int x0, int y0, int x1, int y1, bool last, Fn fn) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int i = 0;
    while (true) {
        if (x0 == x1 && y0 == y1) {
            if (last) fn(x0, y0, i);
            return;
        }
        fn(x0, y0, i++);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// A line in surface coordinates with the DC's pen. A wide pen covers a
// square around each point, each pixel once, so exclusive-or drawing twice
// restores the picture.
void PenLine(Painter& p, int x0, int y0, int x1, int y1) {
    const Pen* pen = p.dc().state.pen;
    if (!pen || pen->style == PS_NULL) return;
    uint32_t colour = ColorRefToPixel(pen->colour);
    if (pen->width <= 1) {
        const std::vector<int>& pattern = DashPattern(pen->style);
        int period = 0;
        for (int n : pattern) period += n;
        uint32_t bk = ColorRefToPixel(p.dc().state.bk);
        bool opaque = p.dc().state.bkMode == OPAQUE;
        Walk(x0, y0, x1, y1, false, [&](int x, int y, int i) {
            bool on = true;
            if (period) {
                int t = i % period, k = 0;
                for (size_t j = 0; j < pattern.size(); ++j) {
                    if (t < k + pattern[j]) {
                        on = j % 2 == 0;
                        break;
                    }
                    k += pattern[j];
                }
            }
            if (on) p.Rop2Pixel(x, y, colour);
            else if (opaque) p.Rop2Pixel(x, y, bk);
        });
        return;
    }
    int w = pen->width, lo = -(w / 2), hi = lo + w;
    int minX = std::min(x0, x1) + lo, minY = std::min(y0, y1) + lo;
    int bw = std::abs(x1 - x0) + w, bh = std::abs(y1 - y0) + w;
    std::vector<bool> covered(static_cast<size_t>(bw) * bh, false);
    Walk(x0, y0, x1, y1, true, [&](int x, int y, int) {
        for (int yy = y + lo; yy < y + hi; ++yy)
            for (int xx = x + lo; xx < x + hi; ++xx)
                covered[static_cast<size_t>(yy - minY) * bw + (xx - minX)] = true;
    });
    for (int yy = 0; yy < bh; ++yy)
        for (int xx = 0; xx < bw; ++xx)
            if (covered[static_cast<size_t>(yy) * bw + xx]) p.Rop2Pixel(xx + minX, yy + minY, colour);
}

}  // namespace

BOOL MoveToEx(HDC h, int x, int y, LPPOINT old) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return FALSE;
    if (old) *old = dc->state.pos;
    dc->state.pos = POINT{x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC h, LPPOINT point) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc || !point) return FALSE;
    *point = dc->state.pos;
    return TRUE;
}

BOOL LineTo(HDC h, int x, int y) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return FALSE;
    Painter p(*dc);
    if (p.Ok()) PenLine(p, dc->state.pos.x + p.Dx(), dc->state.pos.y + p.Dy(), x + p.Dx(), y + p.Dy());
    dc->state.pos = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC h, const POINT* points, int count) {
    if (!points || count < 2) return FALSE;
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return FALSE;
    Painter p(*dc);
    if (p.Ok())
        for (int i = 1; i < count; ++i)
            PenLine(p, points[i - 1].x + p.Dx(), points[i - 1].y + p.Dy(), points[i].x + p.Dx(),
                    points[i].y + p.Dy());
    return TRUE;
}

BOOL Polygon(HDC h, const POINT* points, int count) {
    if (!points || count < 2) return FALSE;
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return FALSE;
    Painter p(*dc);
    if (!p.Ok()) return TRUE;
    // Inside by the even-odd rule at pixel centres.
    int minY = points[0].y, maxY = points[0].y;
    for (int i = 0; i < count; ++i) {
        minY = std::min<int>(minY, points[i].y);
        maxY = std::max<int>(maxY, points[i].y);
    }
    for (int y = minY; y < maxY; ++y) {
        std::vector<double> xs;
        double cy = y + 0.5;
        for (int i = 0; i < count; ++i) {
            POINT a = points[i], b = points[(i + 1) % count];
            if ((a.y <= cy && b.y > cy) || (b.y <= cy && a.y > cy))
                xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            int from = static_cast<int>(std::ceil(xs[i] - 0.5)), to = static_cast<int>(std::ceil(xs[i + 1] - 0.5));
            p.FillBrush(RECT{from + p.Dx(), y + p.Dy(), to + p.Dx(), y + 1 + p.Dy()}, dc->state.brush, true);
        }
    }
    for (int i = 0; i < count; ++i) {
        POINT a = points[i], b = points[(i + 1) % count];
        PenLine(p, a.x + p.Dx(), a.y + p.Dy(), b.x + p.Dx(), b.y + p.Dy());
    }
    return TRUE;
}

BOOL Rectangle(HDC h, int left, int top, int right, int bottom) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return FALSE;
    Painter p(*dc);
    if (!p.Ok()) return TRUE;
    RECT r = ToDevice(*dc, left, top, right, bottom);
    const Pen* pen = dc->state.pen;
    if (!pen || pen->style == PS_NULL) {
        // Without a pen the filled area is one pixel smaller, as on Windows.
        p.FillBrush(RECT{r.left, r.top, r.right - 1, r.bottom - 1}, dc->state.brush, true);
        return TRUE;
    }
    int w = pen->width;
    RECT outer = r, inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (w > 1) {
        // A wide pen is centred on the one-pixel outline, unless it keeps
        // inside the frame.
        int lo = pen->style == PS_INSIDEFRAME ? 0 : w / 2;
        int hi = pen->style == PS_INSIDEFRAME ? 0 : w - 1 - w / 2;
        outer = RECT{r.left - lo, r.top - lo, r.right + hi, r.bottom + hi};
        inner = RECT{outer.left + w, outer.top + w, outer.right - w, outer.bottom - w};
    }
    p.FillBrush(inner, dc->state.brush, true);
    if (w <= 1) {
        int x0 = r.left, y0 = r.top, x1 = r.right - 1, y1 = r.bottom - 1;
        if (x1 < x0 || y1 < y0) return TRUE;
        PenLine(p, x0, y0, x1, y0);
        PenLine(p, x1, y0, x1, y1);
        PenLine(p, x1, y1, x0, y1);
        PenLine(p, x0, y1, x0, y0);
        if (x0 == x1 && y0 == y1) p.Rop2Pixel(x0, y0, ColorRefToPixel(pen->colour));
        return TRUE;
    }
    uint32_t colour = ColorRefToPixel(pen->colour);
    p.ForRect(outer, [&](int x, int y) {
        if (x >= inner.left && x < inner.right && y >= inner.top && y < inner.bottom) return;
        p.At(x, y) = Rop2(dc->state.rop2, colour, p.At(x, y));
    });
    return TRUE;
}

BOOL Ellipse(HDC h, int left, int top, int right, int bottom) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return FALSE;
    Painter p(*dc);
    if (!p.Ok()) return TRUE;
    RECT r = ToDevice(*dc, left, top, right, bottom);
    double cx = (r.left + r.right - 1) / 2.0, cy = (r.top + r.bottom - 1) / 2.0;
    double rx = (r.right - r.left - 1) / 2.0, ry = (r.bottom - r.top - 1) / 2.0;
    if (rx < 0 || ry < 0) return TRUE;
    auto inside = [&](int x, int y, double shrink) {
        double ax = rx - shrink, ay = ry - shrink;
        if (ax <= 0 || ay <= 0) return false;
        double nx = (x - cx) / (ax + 0.5), ny = (y - cy) / (ay + 0.5);
        return nx * nx + ny * ny <= 1.0;
    };
    const Pen* pen = dc->state.pen;
    bool hasPen = pen && pen->style != PS_NULL;
    int w = hasPen ? pen->width : 0;
    uint32_t colour = hasPen ? ColorRefToPixel(pen->colour) : 0;
    p.ForRect(r, [&](int x, int y) {
        if (!inside(x, y, 0)) return;
        if (hasPen && !inside(x, y, w)) {
            p.At(x, y) = Rop2(dc->state.rop2, colour, p.At(x, y));
            return;
        }
        uint32_t c;
        if (p.BrushPixel(dc->state.brush, x, y, c)) p.At(x, y) = Rop2(dc->state.rop2, c, p.At(x, y));
    });
    return TRUE;
}

int FillRect(HDC h, const RECT* rect, HBRUSH brush) {
    if (!rect) return 0;
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    auto* b = static_cast<Brush*>(Find(brush, Kind::Brush));
    if (!dc || !b) return 0;
    Painter p(*dc);
    if (p.Ok()) p.FillBrush(ToDevice(*dc, rect->left, rect->top, rect->right, rect->bottom), b, false);
    return 1;
}

int FrameRect(HDC h, const RECT* rect, HBRUSH brush) {
    if (!rect) return 0;
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    auto* b = static_cast<Brush*>(Find(brush, Kind::Brush));
    if (!dc || !b) return 0;
    if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
    Painter p(*dc);
    if (!p.Ok()) return 1;
    RECT r = ToDevice(*dc, rect->left, rect->top, rect->right, rect->bottom);
    p.FillBrush(RECT{r.left, r.top, r.right, r.top + 1}, b, false);
    p.FillBrush(RECT{r.left, r.bottom - 1, r.right, r.bottom}, b, false);
    p.FillBrush(RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, b, false);
    p.FillBrush(RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, b, false);
    return 1;
}

BOOL InvertRect(HDC h, const RECT* rect) {
    if (!rect) return FALSE;
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return FALSE;
    Painter p(*dc);
    if (p.Ok())
        p.ForRect(ToDevice(*dc, rect->left, rect->top, rect->right, rect->bottom),
                  [&](int x, int y) { p.At(x, y) ^= 0xFFFFFF; });
    return TRUE;
}

BOOL DrawFocusRect(HDC h, const RECT* rect) {
    if (!rect) return FALSE;
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return FALSE;
    Painter p(*dc);
    if (!p.Ok()) return TRUE;
    RECT r = ToDevice(*dc, rect->left, rect->top, rect->right, rect->bottom);
    if (Empty(r)) return TRUE;
    // Every other pixel of the one-pixel frame, each pixel inverted once.
    auto dot = [&](int x, int y) {
        if (((x + y) & 1) == 0 && p.Visible(x, y)) p.At(x, y) ^= 0xFFFFFF;
    };
    for (int x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        if (r.right - 1 > r.left) dot(r.right - 1, y);
    }
    return TRUE;
}

COLORREF SetPixel(HDC h, int x, int y, COLORREF colour) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return CLR_INVALID;
    Painter p(*dc);
    int sx = x + dc->Dx(), sy = y + dc->Dy();
    if (!p.Ok() || !p.Visible(sx, sy)) return CLR_INVALID;
    p.At(sx, sy) = ColorRefToPixel(colour);
    return colour & 0xFFFFFF;
}

COLORREF GetPixel(HDC h, int x, int y) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return CLR_INVALID;
    Painter p(*dc);
    int sx = x + dc->Dx(), sy = y + dc->Dy();
    if (!p.Ok() || !p.Visible(sx, sy)) return CLR_INVALID;
    return PixelToColorRef(p.At(sx, sy));
}

// ---------------------------------------------------------------------------
// Edges and frame controls

namespace {

void Fill(Painter& p, RECT r, COLORREF c) {
    uint32_t v = ColorRefToPixel(c);
    p.ForRect(r, [&](int x, int y) { p.At(x, y) = v; });
}

// One ring of an edge: top and left in `tl`, bottom and right in `br`
// (which also takes the top-right and bottom-left corners).
void Ring(Painter& p, const RECT& r, COLORREF tl, COLORREF br, UINT flags) {
    if (Empty(r)) return;
    if (flags & BF_TOP) Fill(p, RECT{r.left, r.top, r.right - 1, r.top + 1}, tl);
    if (flags & BF_LEFT) Fill(p, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, tl);
    if (flags & BF_BOTTOM) Fill(p, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
    if (flags & BF_RIGHT) Fill(p, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
}

// Edge drawing in surface coordinates; shrinks r by the rings drawn.
void Edge(Painter& p, RECT& r, UINT edge, UINT flags) {
    COLORREF light = GetSysColor(COLOR_3DLIGHT), hi = GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW);
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    if (flags & BF_MONO) {
        COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
        if (edge & BDR_OUTER) Ring(p, r, frame, frame, flags);
        if (edge & BDR_OUTER) r = RECT{r.left + !!(flags & BF_LEFT), r.top + !!(flags & BF_TOP),
                                       r.right - !!(flags & BF_RIGHT), r.bottom - !!(flags & BF_BOTTOM)};
        if (edge & BDR_INNER) {
            COLORREF w = GetSysColor(COLOR_WINDOW);
            Ring(p, r, w, w, flags);
            r = RECT{r.left + !!(flags & BF_LEFT), r.top + !!(flags & BF_TOP), r.right - !!(flags & BF_RIGHT),
                     r.bottom - !!(flags & BF_BOTTOM)};
        }
    } else if (flags & BF_FLAT) {
        if (edge & BDR_OUTER) {
            Ring(p, r, shadow, shadow, flags);
            r = RECT{r.left + !!(flags & BF_LEFT), r.top + !!(flags & BF_TOP), r.right - !!(flags & BF_RIGHT),
                     r.bottom - !!(flags & BF_BOTTOM)};
        }
        if (edge & BDR_INNER) {
            Ring(p, r, face, face, flags);
            r = RECT{r.left + !!(flags & BF_LEFT), r.top + !!(flags & BF_TOP), r.right - !!(flags & BF_RIGHT),
                     r.bottom - !!(flags & BF_BOTTOM)};
        }
    } else {
        auto shrink = [&] {
            r = RECT{r.left + !!(flags & BF_LEFT), r.top + !!(flags & BF_TOP), r.right - !!(flags & BF_RIGHT),
                     r.bottom - !!(flags & BF_BOTTOM)};
        };
        bool soft = (flags & BF_SOFT) != 0;
        if (edge & BDR_RAISEDOUTER) Ring(p, r, soft ? hi : light, dark, flags), shrink();
        else if (edge & BDR_SUNKENOUTER) Ring(p, r, soft ? dark : shadow, hi, flags), shrink();
        if (edge & BDR_RAISEDINNER) Ring(p, r, soft ? light : hi, shadow, flags), shrink();
        else if (edge & BDR_SUNKENINNER) Ring(p, r, soft ? shadow : dark, light, flags), shrink();
    }
    if (flags & BF_MIDDLE) Fill(p, r, (flags & BF_MONO) ? GetSysColor(COLOR_WINDOW) : face);
}

void Glyph(Painter& p, const RECT& r, UINT kind, UINT state, COLORREF c);

}  // namespace

BOOL DrawEdge(HDC h, LPRECT rect, UINT edge, UINT flags) {
    if (!rect) return FALSE;
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return FALSE;
    Painter p(*dc);
    RECT r = ToDevice(*dc, rect->left, rect->top, rect->right, rect->bottom);
    Edge(p, r, edge, flags);  // also measures when nothing is visible
    if (flags & BF_ADJUST) *rect = RECT{r.left - dc->Dx(), r.top - dc->Dy(), r.right - dc->Dx(), r.bottom - dc->Dy()};
    return TRUE;
}

namespace {

// Small glyphs of caption buttons, arrows and check marks, centred in r.
void Glyph(Painter& p, const RECT& r, UINT kind, UINT state, COLORREF c) {
    int w = r.right - r.left, h = r.bottom - r.top;
    int cx = r.left + w / 2, cy = r.top + h / 2;
    uint32_t v = ColorRefToPixel(c);
    auto dot = [&](int x, int y) {
        if (p.Visible(x, y)) p.At(x, y) = v;
    };
    int s = std::max(2, std::min(w, h) / 2 - 1);  // half size of the glyph area
    if (kind == DFC_CAPTION) {
        switch (state & 0xFF) {
            case DFCS_CAPTIONCLOSE:
                for (int i = -s + 1; i < s - 1; ++i) {
                    dot(cx + i, cy + i), dot(cx + i + 1, cy + i);
                    dot(cx + i, cy - i - 1), dot(cx + i + 1, cy - i - 1);
                }
                break;
            case DFCS_CAPTIONMIN:
                for (int x = cx - s + 1; x < cx + s - 2; ++x) dot(x, cy + s - 2), dot(x, cy + s - 3);
                break;
            case DFCS_CAPTIONMAX:
                for (int x = cx - s + 1; x < cx + s - 1; ++x) dot(x, cy - s + 1), dot(x, cy - s + 2), dot(x, cy + s - 2);
                for (int y = cy - s + 1; y < cy + s - 1; ++y) dot(cx - s + 1, y), dot(cx + s - 2, y);
                break;
            case DFCS_CAPTIONRESTORE:
                for (int x = cx - s + 1; x < cx + s / 2; ++x) dot(x, cy - 1), dot(x, cy), dot(x, cy + s - 2);
                for (int y = cy - 1; y < cy + s - 1; ++y) dot(cx - s + 1, y), dot(cx + s / 2 - 1, y);
                for (int x = cx - s / 2; x < cx + s - 1; ++x) dot(x, cy - s + 1), dot(x, cy - s + 2);
                for (int y = cy - s + 1; y < cy; ++y) dot(cx + s - 2, y);
                break;
            default:  // help: a question mark
                for (int x = cx - 2; x <= cx + 1; ++x) dot(x, cy - 4);
                dot(cx - 3, cy - 3), dot(cx + 2, cy - 3), dot(cx + 2, cy - 2), dot(cx + 1, cy - 1), dot(cx, cy);
                dot(cx, cy + 1), dot(cx, cy + 3);
                break;
        }
    } else if (kind == DFC_SCROLL) {
        UINT which = state & 0xFF;
        int n = std::max(2, std::min(w, h) / 4);
        for (int i = 0; i < n; ++i) {
            int line = (which == DFCS_SCROLLUP || which == DFCS_SCROLLLEFT) ? i : n - 1 - i;
            for (int j = -line; j <= line; ++j) {
                if (which == DFCS_SCROLLLEFT || which == DFCS_SCROLLRIGHT) dot(cx - n / 2 + i, cy + j);
                else dot(cx + j, cy - n / 2 + i);
            }
        }
    } else if (kind == DFC_BUTTON || kind == DFC_MENU) {
        // A check mark.
        for (int i = 0; i < 3; ++i) {
            dot(cx - 3 + i, cy - 1 + i), dot(cx - 3 + i, cy + i), dot(cx - 3 + i, cy + 1 + i);
        }
        for (int i = 0; i < 4; ++i) {
            dot(cx + i, cy + 1 - i), dot(cx + i, cy + 2 - i), dot(cx + i, cy + 3 - i);
        }
    }
}

}  // namespace

BOOL DrawFrameControl(HDC h, LPRECT rect, UINT type, UINT state) {
    if (!rect) return FALSE;
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return FALSE;
    Painter p(*dc);
    RECT r = ToDevice(*dc, rect->left, rect->top, rect->right, rect->bottom);
    RECT inside = r;
    bool pushed = (state & DFCS_PUSHED) != 0, flat = (state & DFCS_FLAT) != 0;
    bool inactive = (state & DFCS_INACTIVE) != 0;
    COLORREF glyphColour = GetSysColor(inactive ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    if (type == DFC_BUTTON && (state & 0x1F) != DFCS_BUTTONPUSH) {
        // Check boxes and radio buttons: a white box with a sunken edge.
        int size = std::min<int>({13, r.right - r.left, r.bottom - r.top});
        RECT box{r.left + (r.right - r.left - size) / 2, r.top + (r.bottom - r.top - size) / 2, 0, 0};
        box.right = box.left + size;
        box.bottom = box.top + size;
        if (p.Ok()) {
            RECT b = box;
            Edge(p, b, EDGE_SUNKEN, BF_RECT | (flat ? BF_FLAT : 0));
            Fill(p, b, GetSysColor(pushed || inactive ? COLOR_BTNFACE : COLOR_WINDOW));
            if (state & DFCS_CHECKED) {
                if ((state & 0x1F) == DFCS_BUTTONRADIO) {
                    int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
                    Fill(p, RECT{cx - 1, cy - 2, cx + 1, cy + 2}, glyphColour);
                    Fill(p, RECT{cx - 2, cy - 1, cx + 2, cy + 1}, glyphColour);
                } else {
                    Glyph(p, b, DFC_BUTTON, state, glyphColour);
                }
            }
        }
        inside = box;
        InflateRect(&inside, -2, -2);
    } else {
        UINT edge = pushed ? EDGE_SUNKEN : EDGE_RAISED;
        if (p.Ok()) {
            RECT e = r;
            if (type == DFC_BUTTON && pushed && !flat) {
                // A pushed button: a dark frame around a shadow frame.
                Ring(p, e, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME), BF_RECT);
                InflateRect(&e, -1, -1);
                Ring(p, e, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW), BF_RECT);
                InflateRect(&e, -1, -1);
                Fill(p, e, GetSysColor(COLOR_BTNFACE));
            } else {
                Edge(p, e, edge, BF_RECT | BF_MIDDLE | (flat ? BF_FLAT : 0));
            }
            if (type != DFC_BUTTON) {
                RECT g = e;
                if (pushed) OffsetRect(&g, 1, 1);
                if (inactive) {
                    RECT g2 = g;
                    OffsetRect(&g2, 1, 1);
                    Glyph(p, g2, type, state, GetSysColor(COLOR_BTNHIGHLIGHT));
                }
                Glyph(p, g, type, state, glyphColour);
            }
        }
        InflateRect(&inside, -2, -2);
    }
    if (state & DFCS_ADJUSTRECT)
        *rect = RECT{inside.left - dc->Dx(), inside.top - dc->Dy(), inside.right - dc->Dx(), inside.bottom - dc->Dy()};
    return TRUE;
}

// ---------------------------------------------------------------------------
// Block transfers

static bool UsesPattern(BYTE rop) { return ((rop >> 4) & 0x0F) != (rop & 0x0F); }
static bool UsesSource(BYTE rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }

BOOL PatBlt(HDC h, int x, int y, int width, int height, DWORD rop) {
    std::lock_guard lock(Lock());
    Dc* dc = FindDc(h);
    if (!dc) return FALSE;
    BYTE code = static_cast<BYTE>(rop >> 16);
    if (UsesSource(code)) return FALSE;
    Painter p(*dc);
    if (!p.Ok()) return TRUE;
    RECT r = ToDevice(*dc, x, y, x + width, y + height);
    const Brush* b = dc->state.brush;
    if (UsesPattern(code) && (!b || b->style == BS_NULL)) return TRUE;
    p.ForRect(r, [&](int px, int py) {
        uint32_t pat = 0;
        if (UsesPattern(code) && !p.BrushPixel(b, px, py, pat)) return;
        p.At(px, py) = Rop3(code, pat, 0, p.At(px, py));
    });
    return TRUE;
}

BOOL StretchBlt(HDC hdst, int x, int y, int width, int height, HDC hsrc, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
    std::lock_guard lock(Lock());
    Dc* dst = FindDc(hdst);
    if (!dst) return FALSE;
    BYTE code = static_cast<BYTE>(rop >> 16);
    Dc* src = nullptr;
    if (UsesSource(code)) {
        src = FindDc(hsrc);
        if (!src || !src->Target()) return FALSE;
    }
    Painter p(*dst);
    if (!p.Ok() || width == 0 || height == 0) return TRUE;
    // A copy of the source, so a transfer within one surface reads the
    // pixels as they were.
    Surface from;
    int sdx = 0, sdy = 0;
    if (src) {
        from = *src->Target();
        sdx = src->Dx();
        sdy = src->Dy();
    }
    bool mirrorX = (width < 0) != (srcWidth < 0), mirrorY = (height < 0) != (srcHeight < 0);
    int dl = std::min(x, x + width), dt = std::min(y, y + height);
    int dw = std::abs(width), dh = std::abs(height);
    int sl = std::min(srcX, srcX + srcWidth), st = std::min(srcY, srcY + srcHeight);
    int sw = std::abs(srcWidth), sh = std::abs(srcHeight);
    RECT r = ToDevice(*dst, dl, dt, dl + dw, dt + dh);
    const Brush* b = dst->state.brush;
    bool pattern = UsesPattern(code);
    p.ForRect(r, [&](int px, int py) {
        uint32_t s = 0;
        if (src) {
            int ix = px - r.left, iy = py - r.top;
            if (mirrorX) ix = dw - 1 - ix;
            if (mirrorY) iy = dh - 1 - iy;
            int sx = sl + static_cast<int>(static_cast<int64_t>(ix) * sw / dw) + sdx;
            int sy = st + static_cast<int>(static_cast<int64_t>(iy) * sh / dh) + sdy;
            // Outside the source reads as white (the screen has none there).
            s = from.Contains(sx, sy) ? from.At(sx, sy) : 0xFFFFFF;
        }
        uint32_t pat = 0;
        if (pattern && !p.BrushPixel(b, px, py, pat)) pat = 0;
        p.At(px, py) = Rop3(code, pat, s, p.At(px, py));
    });
    return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    return StretchBlt(dst, x, y, width, height, src, srcX, srcY, width, height, rop);
}

BOOL TransparentBlt(HDC hdst, int x, int y, int width, int height, HDC hsrc, int srcX, int srcY, int srcWidth,
                    int srcHeight, UINT transparent) {
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return FALSE;
    std::lock_guard lock(Lock());
    Dc* dst = FindDc(hdst);
    Dc* src = FindDc(hsrc);
    if (!dst || !src || !src->Target()) return FALSE;
    Painter p(*dst);
    if (!p.Ok()) return TRUE;
    Surface from = *src->Target();
    uint32_t key = ColorRefToPixel(transparent);
    RECT r = ToDevice(*dst, x, y, x + width, y + height);
    p.ForRect(r, [&](int px, int py) {
        int sx = srcX + static_cast<int>(static_cast<int64_t>(px - r.left) * srcWidth / width) + src->Dx();
        int sy = srcY + static_cast<int>(static_cast<int64_t>(py - r.top) * srcHeight / height) + src->Dy();
        if (!from.Contains(sx, sy)) return;
        uint32_t s = from.At(sx, sy);
        if (s != key) p.At(px, py) = s;
    });
    return TRUE;
}
