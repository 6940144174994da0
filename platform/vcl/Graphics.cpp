// The class library's graphics objects over the device contexts of win/Gdi.
#include "vcl/Graphics.h"

#include "win/Window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace mirvane;

namespace {

constexpr const char* SNoCanvasHandle = "Canvas does not allow drawing";
constexpr const char* SInvalidBitmap = "Bitmap image is not valid";
constexpr const char* SInvalidIcon = "Icon image is not valid";
constexpr const char* SUnknownExtension = "Unknown picture file extension (.%s)";
constexpr const char* SResNotFound = "Resource %s not found";

struct ColorName {
    TColor Value;
    const char* Name;
};

// The named colours, in the class library's order.
constexpr ColorName kColors[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

bool SameTextAscii(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

int gDefaultPixelsPerInch = 96;

}  // namespace

std::vector<unsigned char> mirvane::ReadAll(TStream* Stream) {
    std::vector<unsigned char> data;
    unsigned char buf[65536];
    int32_t n;
    while ((n = Stream->Read(buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
    return data;
}

// ---------------------------------------------------------------------------
// Colours

COLORREF ColorToRGB(TColor Color) {
    if (Color < 0) return GetSysColor(Color & 0xFF);
    return static_cast<COLORREF>(Color);
}

bool ColorToIdent(int32_t Color, std::string& Ident) {
    for (const ColorName& c : kColors)
        if (c.Value == Color) {
            Ident = c.Name;
            return true;
        }
    return false;
}

bool IdentToColor(const std::string& Ident, int32_t& Color) {
    for (const ColorName& c : kColors)
        if (SameTextAscii(Ident, c.Name)) {
            Color = c.Value;
            return true;
        }
    return false;
}

std::string ColorToString(TColor Color) {
    std::string name;
    if (ColorToIdent(Color, name)) return name;
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%.8X", static_cast<unsigned>(Color));
    return buf;
}

TColor StringToColor(const std::string& S) {
    int32_t c;
    if (IdentToColor(S, c)) return c;
    return static_cast<TColor>(StrToInt(S));
}

void GetColorValues(const std::function<void(const std::string&)>& Proc) {
    for (const ColorName& c : kColors) Proc(c.Name);
}

int mirvane::DefaultPixelsPerInch() { return gDefaultPixelsPerInch; }
void mirvane::SetDefaultPixelsPerInch(int Value) {
    if (Value > 0) gDefaultPixelsPerInch = Value;
}

void TGraphicsObject::Changed() {
    if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------
// TFont

TFont::TFont() : FPixelsPerInch(DefaultPixelsPerInch()) { FHeight = -MulDiv(8, FPixelsPerInch, 72); }

TFont::~TFont() { FreeHandle(); }

void TFont::FreeHandle() {
    if (FHandle) DeleteObject(FHandle);
    FHandle = nullptr;
}

void TFont::Assign(TPersistent* Source) {
    if (auto* f = dynamic_cast<TFont*>(Source)) {
        if (f == this) return;
        FreeHandle();
        FColor = f->FColor;
        FHeight = f->FHeight;
        FName = f->FName;
        FStyle = f->FStyle;
        FPitch = f->FPitch;
        FCharset = f->FCharset;
        FExtra = f->FExtra;
        // The height follows the source; the pixels per inch stay ours.
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

HFONT TFont::Handle() {
    if (!FHandle) {
        LOGFONTA lf = FExtra;
        lf.lfHeight = FHeight;
        lf.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = FStyle.Contains(fsItalic);
        lf.lfUnderline = FStyle.Contains(fsUnderline);
        lf.lfStrikeOut = FStyle.Contains(fsStrikeOut);
        lf.lfCharSet = FCharset;
        lf.lfPitchAndFamily = FPitch == fpFixed ? FIXED_PITCH : FPitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
        std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", FName.c_str());
        FHandle = CreateFontIndirectA(&lf);
    }
    return FHandle;
}

void TFont::SetHandle(HFONT Value) {
    if (Value == FHandle) return;
    LOGFONTA lf{};
    if (Value && GetObjectA(Value, sizeof lf, &lf) != sizeof lf) return;
    FreeHandle();
    FHandle = Value;
    if (Value) {
        FExtra = lf;
        FHeight = lf.lfHeight;
        FName = lf.lfFaceName;
        FStyle = TFontStyles{};
        if (lf.lfWeight >= FW_SEMIBOLD) FStyle.Include(fsBold);
        if (lf.lfItalic) FStyle.Include(fsItalic);
        if (lf.lfUnderline) FStyle.Include(fsUnderline);
        if (lf.lfStrikeOut) FStyle.Include(fsStrikeOut);
        FCharset = lf.lfCharSet;
    }
    Changed();
}

// A change of what the handle is made from drops an adopted handle's extras
// (rotation), as the class library makes a new font from its own data.
#define MIRVANE_FONT_SETTER(field, value) \
    do {                                  \
        if (field == (value)) return;     \
        field = (value);                  \
        FExtra = LOGFONTA{};              \
        FreeHandle();                     \
        Changed();                        \
    } while (0)

void TFont::SetColor(TColor Value) {
    if (FColor == Value) return;
    FColor = Value;
    Changed();
}
void TFont::SetHeight(int Value) { MIRVANE_FONT_SETTER(FHeight, Value); }
void TFont::SetName(const TFontName& Value) {
    if (Value.empty()) return;
    MIRVANE_FONT_SETTER(FName, Value);
}
int TFont::Size() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }
void TFont::SetSize(int Value) { SetHeight(-MulDiv(Value, FPixelsPerInch, 72)); }
void TFont::SetStyle(TFontStyles Value) { MIRVANE_FONT_SETTER(FStyle, Value); }
void TFont::SetPitch(TFontPitch Value) { MIRVANE_FONT_SETTER(FPitch, Value); }
void TFont::SetCharset(TFontCharset Value) { MIRVANE_FONT_SETTER(FCharset, Value); }
#undef MIRVANE_FONT_SETTER

// ---------------------------------------------------------------------------
// TPen and TBrush

TPen::~TPen() { FreeHandle(); }

void TPen::FreeHandle() {
    if (FHandle) DeleteObject(FHandle);
    FHandle = nullptr;
}

void TPen::Assign(TPersistent* Source) {
    if (auto* p = dynamic_cast<TPen*>(Source)) {
        if (p == this) return;
        FreeHandle();
        FColor = p->FColor;
        FMode = p->FMode;
        FStyle = p->FStyle;
        FWidth = p->FWidth;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

HPEN TPen::Handle() {
    if (!FHandle) {
        static constexpr int kStyles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
        FHandle = CreatePen(kStyles[FStyle], FWidth, ColorToRGB(FColor));
    }
    return FHandle;
}

void TPen::SetColor(TColor Value) {
    if (FColor == Value) return;
    FColor = Value;
    FreeHandle();
    Changed();
}
void TPen::SetMode(TPenMode Value) {
    if (FMode == Value) return;
    FMode = Value;
    Changed();
}
void TPen::SetStyle(TPenStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    FreeHandle();
    Changed();
}
void TPen::SetWidth(int Value) {
    if (Value < 0 || FWidth == Value) return;
    FWidth = Value;
    FreeHandle();
    Changed();
}

TBrush::~TBrush() { FreeHandle(); }

void TBrush::FreeHandle() {
    if (FHandle) DeleteObject(FHandle);
    FHandle = nullptr;
}

void TBrush::Assign(TPersistent* Source) {
    if (auto* b = dynamic_cast<TBrush*>(Source)) {
        if (b == this) return;
        FreeHandle();
        FColor = b->FColor;
        FStyle = b->FStyle;
        FBitmap = b->FBitmap;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

HBRUSH TBrush::Handle() {
    if (!FHandle) {
        if (FBitmap && FBitmap->Handle()) {
            FHandle = CreatePatternBrush(FBitmap->Handle());
        } else {
            switch (FStyle) {
                case bsSolid: FHandle = CreateSolidBrush(ColorToRGB(FColor)); break;
                case bsClear: {
                    LOGBRUSH lb{BS_NULL, 0, 0};
                    FHandle = CreateBrushIndirect(&lb);
                    break;
                }
                default: {
                    static constexpr int kHatch[] = {0, 0, HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL,
                                                     HS_CROSS, HS_DIAGCROSS};
                    FHandle = CreateHatchBrush(kHatch[FStyle], ColorToRGB(FColor));
                    break;
                }
            }
        }
    }
    return FHandle;
}

void TBrush::SetColor(TColor Value) {
    if (FColor == Value && FStyle != bsClear) return;
    FColor = Value;
    if (FStyle == bsClear) FStyle = bsSolid;
    FreeHandle();
    Changed();
}
void TBrush::SetStyle(TBrushStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    FreeHandle();
    Changed();
}
void TBrush::SetBitmap(TBitmap* Value) {
    FBitmap = Value;
    FreeHandle();
    Changed();
}

// ---------------------------------------------------------------------------
// TCanvas

TCanvas::TCanvas() : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {
    FFont->OnChange = [this](TObject* Sender) { FontChanged(Sender); };
    FPen->OnChange = [this](TObject* Sender) { PenChanged(Sender); };
    FBrush->OnChange = [this](TObject* Sender) { BrushChanged(Sender); };
}

TCanvas::~TCanvas() { DeselectHandles(); }

void TCanvas::CreateHandle() {}

HDC TCanvas::Handle() {
    Changing();
    RequiredState(TCanvasState{csHandleValid, csFontValid, csPenValid, csBrushValid});
    return FHandle;
}

void TCanvas::SetHandle(HDC Value) {
    if (FHandle == Value) return;
    DeselectHandles();
    FHandle = Value;
    if (Value) FState.Include(csHandleValid);
}

void TCanvas::DeselectHandles() {
    if (FHandle) {
        if (FState.Contains(csFontValid) && FOldFont) SelectObject(FHandle, FOldFont);
        if (FState.Contains(csPenValid) && FOldPen) SelectObject(FHandle, FOldPen);
        if (FState.Contains(csBrushValid) && FOldBrush) SelectObject(FHandle, FOldBrush);
    }
    FOldFont = FOldPen = FOldBrush = nullptr;
    FState = TCanvasState{};
    FHandle = nullptr;
}

void TCanvas::RequiredState(TCanvasState ReqState) {
    TCanvasState needed = ReqState - FState;
    if (needed.Empty()) return;
    if (needed.Contains(csHandleValid)) {
        CreateHandle();
        if (!FHandle) throw EInvalidGraphicOperation(SNoCanvasHandle);
        FState.Include(csHandleValid);
    }
    if (needed.Contains(csFontValid)) CreateFont();
    if (needed.Contains(csPenValid)) CreatePen();
    if (needed.Contains(csBrushValid)) CreateBrush();
}

void TCanvas::CreateFont() {
    HGDIOBJ old = SelectObject(FHandle, FFont->Handle());
    if (!FOldFont) FOldFont = old;
    SetTextColor(FHandle, ColorToRGB(FFont->Color()));
    FState.Include(csFontValid);
}

void TCanvas::CreatePen() {
    static constexpr int kModes[] = {R2_BLACK, R2_WHITE, R2_NOP, R2_NOT, R2_COPYPEN, R2_NOTCOPYPEN,
                                     R2_MERGEPENNOT, R2_MASKPENNOT, R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,
                                     R2_NOTMERGEPEN, R2_MASKPEN, R2_NOTMASKPEN, R2_XORPEN, R2_NOTXORPEN};
    HGDIOBJ old = SelectObject(FHandle, FPen->Handle());
    if (!FOldPen) FOldPen = old;
    SetROP2(FHandle, kModes[FPen->Mode()]);
    FState.Include(csPenValid);
}

void TCanvas::CreateBrush() {
    HGDIOBJ old = SelectObject(FHandle, FBrush->Handle());
    if (!FOldBrush) FOldBrush = old;
    // Text is opaque over a solid brush and transparent otherwise.
    if (FBrush->Style() == bsSolid) {
        SetBkColor(FHandle, ColorToRGB(FBrush->Color()));
        SetBkMode(FHandle, OPAQUE);
    } else {
        SetBkColor(FHandle, ~ColorToRGB(FBrush->Color()) & 0xFFFFFF);
        SetBkMode(FHandle, TRANSPARENT);
    }
    FState.Include(csBrushValid);
}

// A changed object is selected again at its next use; the DC lets go of the
// old one now, so it can be freed.
void TCanvas::FontChanged(TObject*) {
    if (FState.Contains(csFontValid)) {
        FState.Exclude(csFontValid);
        SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
    }
}
void TCanvas::PenChanged(TObject*) {
    if (FState.Contains(csPenValid)) {
        FState.Exclude(csPenValid);
        SelectObject(FHandle, GetStockObject(BLACK_PEN));
    }
}
void TCanvas::BrushChanged(TObject*) {
    if (FState.Contains(csBrushValid)) {
        FState.Exclude(csBrushValid);
        SelectObject(FHandle, GetStockObject(NULL_BRUSH));
    }
}

void TCanvas::Changed() {
    if (OnChange) OnChange(this);
}
void TCanvas::Changing() {
    if (OnChanging) OnChanging(this);
}

void TCanvas::Refresh() {
    HDC h = FHandle;
    DeselectHandles();
    if (h) {
        FHandle = h;
        FState.Include(csHandleValid);
    }
}

TPoint TCanvas::PenPos() {
    RequiredState(TCanvasState{csHandleValid});
    POINT p{0, 0};
    GetCurrentPositionEx(FHandle, &p);
    return p;
}

TRect TCanvas::ClipRect() {
    RequiredState(TCanvasState{csHandleValid});
    RECT r{0, 0, 0, 0};
    GetClipBox(FHandle, &r);
    return r;
}

TColor TCanvas::Pixels(int X, int Y) {
    RequiredState(TCanvasState{csHandleValid});
    COLORREF c = GetPixel(FHandle, X, Y);
    return c == CLR_INVALID ? static_cast<TColor>(-1) : static_cast<TColor>(c);
}

void TCanvas::SetPixels(int X, int Y, TColor Value) {
    Changing();
    RequiredState(TCanvasState{csHandleValid, csPenValid});
    SetPixel(FHandle, X, Y, ColorToRGB(Value));
    Changed();
}

void TCanvas::MoveTo(int X, int Y) {
    RequiredState(TCanvasState{csHandleValid});
    MoveToEx(FHandle, X, Y, nullptr);
}

void TCanvas::LineTo(int X, int Y) {
    Changing();
    RequiredState(TCanvasState{csHandleValid, csPenValid, csBrushValid});
    ::LineTo(FHandle, X, Y);
    Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& Points) {
    Changing();
    RequiredState(TCanvasState{csHandleValid, csPenValid, csBrushValid});
    std::vector<POINT> p(Points.begin(), Points.end());
    ::Polyline(FHandle, p.data(), static_cast<int>(p.size()));
    Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& Points) {
    Changing();
    RequiredState(TCanvasState{csHandleValid, csPenValid, csBrushValid});
    std::vector<POINT> p(Points.begin(), Points.end());
    ::Polygon(FHandle, p.data(), static_cast<int>(p.size()));
    Changed();
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    Changing();
    RequiredState(TCanvasState{csHandleValid, csPenValid, csBrushValid});
    ::Rectangle(FHandle, X1, Y1, X2, Y2);
    Changed();
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
    Changing();
    RequiredState(TCanvasState{csHandleValid, csPenValid, csBrushValid});
    ::Ellipse(FHandle, X1, Y1, X2, Y2);
    Changed();
}

void TCanvas::FillRect(const TRect& R) {
    Changing();
    RequiredState(TCanvasState{csHandleValid, csBrushValid});
    ::FillRect(FHandle, &R, FBrush->Handle());
    Changed();
}

void TCanvas::FrameRect(const TRect& R) {
    Changing();
    RequiredState(TCanvasState{csHandleValid, csBrushValid});
    ::FrameRect(FHandle, &R, FBrush->Handle());
    Changed();
}

void TCanvas::DrawFocusRect(const TRect& R) {
    Changing();
    RequiredState(TCanvasState{csHandleValid, csBrushValid});
    ::DrawFocusRect(FHandle, &R);
    Changed();
}

void TCanvas::TextOut(int X, int Y, const std::string& Text) {
    Changing();
    RequiredState(TCanvasState{csHandleValid, csFontValid, csBrushValid});
    ExtTextOutA(FHandle, X, Y, 0, nullptr, Text.data(), static_cast<UINT>(Text.size()), nullptr);
    MoveTo(X + TextWidth(Text), Y);
    Changed();
}

void TCanvas::TextRect(const TRect& R, int X, int Y, const std::string& Text) {
    Changing();
    RequiredState(TCanvasState{csHandleValid, csFontValid, csBrushValid});
    UINT options = ETO_CLIPPED;
    if (FBrush->Style() != bsClear) options |= ETO_OPAQUE;
    ExtTextOutA(FHandle, X, Y, options, &R, Text.data(), static_cast<UINT>(Text.size()), nullptr);
    Changed();
}

TSize TCanvas::TextExtent(const std::string& Text) {
    RequiredState(TCanvasState{csHandleValid, csFontValid});
    SIZE s{0, 0};
    GetTextExtentPoint32A(FHandle, Text.data(), static_cast<int>(Text.size()), &s);
    return s;
}

void TCanvas::Draw(int X, int Y, TGraphic* Graphic) {
    if (!Graphic || Graphic->Empty()) return;
    Changing();
    RequiredState(TCanvasState{csHandleValid});
    Graphic->Draw(this, Rect(X, Y, X + Graphic->Width(), Y + Graphic->Height()));
    Changed();
}

void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic) {
    if (!Graphic || Graphic->Empty()) return;
    Changing();
    RequiredState(TCanvasState{csHandleValid});
    Graphic->Draw(this, R);
    Changed();
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
    if (!Canvas) return;
    Changing();
    RequiredState(TCanvasState{csHandleValid, csFontValid, csBrushValid});
    HDC src = Canvas->Handle();
    StretchBlt(FHandle, Dest.left, Dest.top, Dest.Width(), Dest.Height(), src, Source.left, Source.top,
               Source.Width(), Source.Height(), FCopyMode);
    Changed();
}

void TCanvas::BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color) {
    if (!Bitmap || Bitmap->Empty() || Dest.Width() == 0 || Dest.Height() == 0) return;
    Changing();
    RequiredState(TCanvasState{csHandleValid, csBrushValid});
    // The source part, its mask-colour pixels replaced by the brush (left
    // out with a clear brush), then stretched onto the canvas.
    const Surface* from = Bitmap->Surface();
    uint32_t key = ColorRefToPixel(ColorToRGB(Color));
    int w = std::abs(static_cast<int>(Source.Width())), h = std::abs(static_cast<int>(Source.Height()));
    if (w == 0 || h == 0) return;
    Surface part(w, h, 0);
    std::vector<bool> hole(static_cast<size_t>(w) * h, false);
    uint32_t brush = ColorRefToPixel(ColorToRGB(FBrush->Color()));
    bool clear = FBrush->Style() == bsClear;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sx = std::min(Source.left, Source.right) + x, sy = std::min(Source.top, Source.bottom) + y;
            uint32_t v = from->Contains(sx, sy) ? from->At(sx, sy) : 0xFFFFFF;
            if (v == key) {
                if (clear) hole[static_cast<size_t>(y) * w + x] = true;
                v = brush;
            }
            part.At(x, y) = v;
        }
    int dw = Dest.Width(), dh = Dest.Height();
    for (int y = 0; y < std::abs(dh); ++y)
        for (int x = 0; x < std::abs(dw); ++x) {
            int sx = static_cast<int>(static_cast<int64_t>(x) * w / std::abs(dw));
            int sy = static_cast<int>(static_cast<int64_t>(y) * h / std::abs(dh));
            if (hole[static_cast<size_t>(sy) * w + sx]) continue;
            SetPixel(FHandle, std::min(Dest.left, Dest.right) + x, std::min(Dest.top, Dest.bottom) + y,
                     PixelToColorRef(part.At(sx, sy)));
        }
    Changed();
}

void TCanvas::Lock() {
    FMutex.lock();
    ++FLockCount;
}

void TCanvas::Unlock() {
    --FLockCount;
    FMutex.unlock();
}

bool TCanvas::TryLock() {
    if (!FMutex.try_lock()) return false;
    ++FLockCount;
    return true;
}

void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width) {
    Canvas->Pen()->SetWidth(1);
    --Rect.bottom;
    --Rect.right;
    while (Width > 0) {
        --Width;
        TPoint topRight(Rect.right, Rect.top), bottomLeft(Rect.left, Rect.bottom);
        Canvas->Pen()->SetColor(TopColor);
        Canvas->Polyline({bottomLeft, Rect.TopLeft(), topRight});
        Canvas->Pen()->SetColor(BottomColor);
        --bottomLeft.x;
        Canvas->Polyline({topRight, Rect.BottomRight(), bottomLeft});
        InflateRect(&Rect, -1, -1);
    }
    ++Rect.bottom;
    ++Rect.right;
}

// ---------------------------------------------------------------------------
// TGraphic

void TGraphic::SetTransparent(bool Value) {
    if (FTransparent == Value) return;
    FTransparent = Value;
    Changed(this);
}

void TGraphic::SetModified(bool Value) {
    if (Value) Changed(this);
    else FModified = false;
}

void TGraphic::Changed(TObject*) {
    FModified = true;
    if (OnChange) OnChange(this);
}

void TGraphic::LoadFromFile(const std::string& FileName) {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const std::string& FileName) {
    // Written beside the file and renamed over it.
    std::string tmp = FileName + ".tmp";
    {
        TFileStream stream(tmp, fmCreate);
        try {
            SaveToStream(&stream);
        } catch (...) {
            std::remove(tmp.c_str());
            throw;
        }
    }
    if (std::rename(tmp.c_str(), FileName.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw EFCreateError(Format(mirvane::msg::SFCreateError, FileName));
    }
}

// ---------------------------------------------------------------------------
// TBitmap

namespace {

// The bitmap's canvas: a memory DC with the bitmap selected, made when
// needed and let go whenever the bitmap changes.
class TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap* Bitmap) : FBitmap(Bitmap) {}
    ~TBitmapCanvas() override { FreeContext(); }
    void FreeContext() {
        HDC dc = HandleAllocated() ? TCanvas::Handle() : nullptr;
        if (!dc) return;
        DeselectHandles();
        if (FOldBitmap) SelectObject(dc, FOldBitmap);
        FOldBitmap = nullptr;
        DeleteDC(dc);
    }

protected:
    void CreateHandle() override {
        HDC dc = CreateCompatibleDC(nullptr);
        if (HBITMAP b = FBitmap->Handle()) FOldBitmap = SelectObject(dc, b);
        SetHandle(dc);
    }

private:
    TBitmap* FBitmap;
    HGDIOBJ FOldBitmap = nullptr;
};

}  // namespace

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() {
    DetachCanvas();
    FCanvas.reset();
    if (FHandle) DeleteObject(FHandle);
}

void TBitmap::DetachCanvas() {
    if (FCanvas) static_cast<TBitmapCanvas*>(FCanvas.get())->FreeContext();
}

void TBitmap::Changing() { DetachCanvas(); }

bool TBitmap::Empty() const {
    const mirvane::Surface* s = Surface();
    return !s || s->Width == 0 || s->Height == 0;
}

mirvane::Surface* TBitmap::Surface() { return FHandle ? SurfaceOfBitmap(FHandle) : nullptr; }
const mirvane::Surface* TBitmap::Surface() const { return FHandle ? SurfaceOfBitmap(FHandle) : nullptr; }

int TBitmap::Width() const {
    const mirvane::Surface* s = Surface();
    return s ? s->Width : 0;
}

int TBitmap::Height() const {
    const mirvane::Surface* s = Surface();
    return s ? s->Height : 0;
}

void TBitmap::NewImage(int W, int H) {
    W = std::max(W, 0);
    H = std::max(H, 0);
    if (W == Width() && H == Height() && FHandle) return;
    Changing();
    // The old picture stays at the top left; new parts are white.
    mirvane::Surface next(W, H, 0xFFFFFF);
    if (const mirvane::Surface* old = Surface())
        for (int y = 0; y < std::min(H, old->Height); ++y)
            for (int x = 0; x < std::min(W, old->Width); ++x) next.At(x, y) = old->At(x, y);
    if (FHandle) DeleteObject(FHandle);
    FHandle = CreateBitmapFromSurface(next);
    Changed(this);
}

void TBitmap::SetWidth(int Value) { NewImage(Value, Height()); }
void TBitmap::SetHeight(int Value) { NewImage(Width(), Value); }
void TBitmap::SetSize(int AWidth, int AHeight) { NewImage(AWidth, AHeight); }

TCanvas* TBitmap::Canvas() {
    if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
    return FCanvas.get();
}

HBITMAP TBitmap::Handle() { return FHandle; }

void TBitmap::SetHandle(HBITMAP Value) {
    if (Value == FHandle) return;
    Changing();
    if (FHandle) DeleteObject(FHandle);
    FHandle = Value;
    Changed(this);
}

HBITMAP TBitmap::ReleaseHandle() {
    Changing();
    HBITMAP h = FHandle;
    FHandle = nullptr;
    return h;
}

void TBitmap::Assign(TPersistent* Source) {
    if (!Source) {
        SetHandle(nullptr);
        return;
    }
    if (auto* b = dynamic_cast<TBitmap*>(Source)) {
        if (b == this) return;
        Changing();
        if (FHandle) DeleteObject(FHandle);
        FHandle = b->Surface() ? CreateBitmapFromSurface(*b->Surface()) : nullptr;
        FPixelFormat = b->FPixelFormat;
        FMonochrome = b->FMonochrome;
        FTransparent = b->FTransparent;
        FTransparentColor = b->FTransparentColor;
        FTransparentMode = b->FTransparentMode;
        Changed(this);
        return;
    }
    if (auto* i = dynamic_cast<TIcon*>(Source)) {
        // The icon on a white ground (the class library draws it so).
        SetSize(i->Width(), i->Height());
        Canvas()->Brush()->SetColor(clWhite);
        Canvas()->FillRect(Rect(0, 0, Width(), Height()));
        Canvas()->Draw(0, 0, i);
        return;
    }
    TGraphic::Assign(Source);
}

void TBitmap::SetMonochrome(bool Value) {
    if (FMonochrome == Value) return;
    FMonochrome = Value;
    if (Value)
        if (mirvane::Surface* s = Surface())
            for (uint32_t& p : s->Pixels) p = p == 0xFFFFFF ? 0xFFFFFF : 0;
    Changed(this);
}

TColor TBitmap::TransparentColor() const {
    if (FTransparentColor != clDefault) return static_cast<TColor>(ColorToRGB(FTransparentColor));
    if (FMonochrome) return clWhite;
    const mirvane::Surface* s = Surface();
    if (!s || s->Width == 0 || s->Height == 0) return clDefault;
    return static_cast<TColor>(PixelToColorRef(s->At(0, s->Height - 1)));
}

void TBitmap::SetTransparentColor(TColor Value) {
    if (FTransparentColor == Value) return;
    FTransparentColor = Value;
    FTransparentMode = Value == clDefault ? tmAuto : tmFixed;
    Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
    if (FTransparentMode == Value) return;
    if (Value == tmAuto) SetTransparentColor(clDefault);
    else SetTransparentColor(TransparentColor());
}

void TBitmap::LoadFromResourceName(HINSTANCE Instance, const std::string& ResName) {
    HRSRC res = FindResourceA(Instance, ResName.c_str(), RT_BITMAP);
    if (!res) throw EResNotFound(Format(SResNotFound, ResName));
    const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(Instance, res)));
    mirvane::Surface s;
    if (!DecodeBmp(data, SizeofResource(Instance, res), s)) throw EInvalidGraphic(SInvalidBitmap);
    SetHandle(CreateBitmapFromSurface(s));
}

void TBitmap::LoadFromResourceID(HINSTANCE Instance, int ResID) {
    HRSRC res = FindResourceA(Instance, MAKEINTRESOURCEA(ResID), RT_BITMAP);
    if (!res) throw EResNotFound(Format(SResNotFound, IntToStr(ResID)));
    const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(Instance, res)));
    mirvane::Surface s;
    if (!DecodeBmp(data, SizeofResource(Instance, res), s)) throw EInvalidGraphic(SInvalidBitmap);
    SetHandle(CreateBitmapFromSurface(s));
}

void TBitmap::LoadFromStream(TStream* Stream) {
    std::vector<unsigned char> data = ReadAll(Stream);
    mirvane::Surface s;
    if (!DecodeBmp(data.data(), data.size(), s)) throw EInvalidGraphic(SInvalidBitmap);
    SetHandle(CreateBitmapFromSurface(s));
}

void TBitmap::SaveToStream(TStream* Stream) {
    mirvane::Surface empty;
    const mirvane::Surface* s = Surface();
    std::vector<unsigned char> bytes = EncodeBmp(s ? *s : empty);
    Stream->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TBitmap::Mask(TColor TransparentColor) {
    mirvane::Surface* s = Surface();
    if (!s) return;
    Changing();
    uint32_t key = ColorRefToPixel(ColorToRGB(TransparentColor));
    for (uint32_t& p : s->Pixels) p = p == key ? 0xFFFFFF : 0;
    FMonochrome = true;
    Changed(this);
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& R) {
    const mirvane::Surface* s = Surface();
    if (!s || s->Width == 0 || s->Height == 0) return;
    // The bitmap's own canvas holds it selected, so it is the source.
    HDC src = Canvas()->Handle();
    HDC dst = ACanvas->Handle();
    if (FTransparent)
        TransparentBlt(dst, R.left, R.top, R.Width(), R.Height(), src, 0, 0, s->Width, s->Height,
                       ColorToRGB(TransparentColor()));
    else
        StretchBlt(dst, R.left, R.top, R.Width(), R.Height(), src, 0, 0, s->Width, s->Height, ACanvas->CopyMode());
}

// ---------------------------------------------------------------------------
// TIcon

namespace {

// A one-image icon file with a 32-bit colour image and its AND mask.
std::vector<unsigned char> EncodeIcon(const IconImage& image) {
    int w = image.Colour.Width, h = image.Colour.Height;
    size_t maskStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
    size_t bytes = 40 + static_cast<size_t>(w) * h * 4 + maskStride * h;
    std::vector<unsigned char> out(6 + 16 + bytes, 0);
    auto put16 = [&](size_t at, unsigned v) {
        out[at] = static_cast<unsigned char>(v);
        out[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put16(2, image.IsCursor ? 2 : 1);
    put16(4, 1);
    out[6] = static_cast<unsigned char>(w >= 256 ? 0 : w);
    out[7] = static_cast<unsigned char>(h >= 256 ? 0 : h);
    put16(10, image.IsCursor ? static_cast<unsigned>(image.HotSpot.x) : 1);
    put16(12, image.IsCursor ? static_cast<unsigned>(image.HotSpot.y) : 32);
    put32(14, static_cast<uint32_t>(bytes));
    put32(18, 22);
    size_t p = 22;
    put32(p, 40);
    put32(p + 4, static_cast<uint32_t>(w));
    put32(p + 8, static_cast<uint32_t>(h * 2));
    put16(p + 12, 1);
    put16(p + 14, 32);
    p += 40;
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            bool clear = image.Mask[static_cast<size_t>(y) * w + x];
            put32(p, clear ? 0 : (image.Colour.At(x, y) | 0xFF000000u));
            p += 4;
        }
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x)
            if (image.Mask[static_cast<size_t>(y) * w + x]) out[p + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        p += maskStride;
    }
    return out;
}

}  // namespace

TIcon::~TIcon() {
    if (FHandle) DestroyIcon(FHandle);
}

void TIcon::Assign(TPersistent* Source) {
    if (!Source) {
        SetHandle(nullptr);
        return;
    }
    if (auto* i = dynamic_cast<TIcon*>(Source)) {
        if (i == this) return;
        SetHandle(i->FHandle ? CopyIcon(i->FHandle) : nullptr);
        FData = i->FData;
        return;
    }
    TGraphic::Assign(Source);
}

int TIcon::Width() const {
    const IconImage* i = IconImageOf(FHandle);
    return i ? i->Colour.Width : 0;
}

int TIcon::Height() const {
    const IconImage* i = IconImageOf(FHandle);
    return i ? i->Colour.Height : 0;
}

void TIcon::SetWidth(int) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }
void TIcon::SetHeight(int) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }

void TIcon::SetHandle(HICON Value) {
    if (Value == FHandle) return;
    if (FHandle) DestroyIcon(FHandle);
    FHandle = Value;
    FData.clear();
    Changed(this);
}

HICON TIcon::ReleaseHandle() {
    HICON h = FHandle;
    FHandle = nullptr;
    FData.clear();
    return h;
}

void TIcon::LoadFromResourceName(HINSTANCE Instance, const std::string& ResName) {
    HICON h = LoadIconA(Instance, ResName.c_str());
    if (!h) throw EResNotFound(Format(SResNotFound, ResName));
    SetHandle(h);
}

void TIcon::LoadFromStream(TStream* Stream) {
    std::vector<unsigned char> data = ReadAll(Stream);
    IconImage image;
    if (!DecodeIcon(data.data(), data.size(), 0, image)) throw EInvalidGraphic(SInvalidIcon);
    ICONINFO info{TRUE, 0, 0, nullptr, nullptr};
    info.hbmColor = CreateBitmapFromSurface(image.Colour);
    mirvane::Surface mask(image.Colour.Width, image.Colour.Height, 0);
    for (size_t i = 0; i < image.Mask.size(); ++i) mask.Pixels[i] = image.Mask[i] ? 0xFFFFFF : 0;
    info.hbmMask = CreateBitmapFromSurface(mask);
    HICON h = CreateIconIndirect(&info);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    SetHandle(h);
    FData = std::move(data);
}

void TIcon::SaveToStream(TStream* Stream) {
    std::vector<unsigned char> bytes = FData;
    if (bytes.empty()) {
        const IconImage* i = IconImageOf(FHandle);
        if (!i) return;
        bytes = EncodeIcon(*i);
    }
    Stream->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TIcon::Draw(TCanvas* ACanvas, const TRect& R) {
    if (FHandle) DrawIconEx(ACanvas->Handle(), R.left, R.top, FHandle, R.Width(), R.Height(), 0, nullptr, DI_NORMAL);
}

// ---------------------------------------------------------------------------
// TPicture

TPicture::~TPicture() = default;

void TPicture::Changed(TObject*) {
    if (OnChange) OnChange(this);
}

void TPicture::SetGraphic(TGraphic* Value) {
    std::unique_ptr<TGraphic> next;
    if (Value) {
        if (dynamic_cast<TBitmap*>(Value)) next = std::make_unique<TBitmap>();
        else if (dynamic_cast<TIcon*>(Value)) next = std::make_unique<TIcon>();
        else throw EInvalidGraphic("Unsupported picture");
        next->Assign(Value);
        next->OnChange = [this](TObject* Sender) { Changed(Sender); };
    }
    FGraphic = std::move(next);
    Changed(this);
}

void TPicture::Assign(TPersistent* Source) {
    if (!Source) {
        SetGraphic(nullptr);
        return;
    }
    if (auto* p = dynamic_cast<TPicture*>(Source)) {
        if (p != this) SetGraphic(p->Graphic());
        return;
    }
    if (auto* g = dynamic_cast<TGraphic*>(Source)) {
        SetGraphic(g);
        return;
    }
    TPersistent::Assign(Source);
}

TBitmap* TPicture::Bitmap() {
    if (!dynamic_cast<TBitmap*>(FGraphic.get())) {
        FGraphic = std::make_unique<TBitmap>();
        FGraphic->OnChange = [this](TObject* Sender) { Changed(Sender); };
        Changed(this);
    }
    return static_cast<TBitmap*>(FGraphic.get());
}

TIcon* TPicture::Icon() {
    if (!dynamic_cast<TIcon*>(FGraphic.get())) {
        FGraphic = std::make_unique<TIcon>();
        FGraphic->OnChange = [this](TObject* Sender) { Changed(Sender); };
        Changed(this);
    }
    return static_cast<TIcon*>(FGraphic.get());
}

void TPicture::LoadFromFile(const std::string& FileName) {
    size_t dot = FileName.find_last_of('.');
    size_t sep = FileName.find_last_of("\\/");
    std::string ext = dot == std::string::npos || (sep != std::string::npos && dot < sep) ? "" : FileName.substr(dot + 1);
    std::unique_ptr<TGraphic> g;
    if (SameText(ext, "bmp") || SameText(ext, "png")) g = std::make_unique<TBitmap>();
    else if (SameText(ext, "ico")) g = std::make_unique<TIcon>();
    else throw EInvalidGraphic(Format(SUnknownExtension, ext));
    g->LoadFromFile(FileName);
    g->OnChange = [this](TObject* Sender) { Changed(Sender); };
    FGraphic = std::move(g);
    Changed(this);
}

void TPicture::SaveToFile(const std::string& FileName) {
    if (FGraphic) FGraphic->SaveToFile(FileName);
}
