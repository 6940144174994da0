// The class library's graphics: colours, fonts, pens, brushes, the canvas,
// bitmaps, icons, pictures and image lists, over the device contexts of
// win/Gdi.h.
#pragma once

#include "vcl/Classes.h"
#include "vcl/SysUtils.h"
#include "win/Gdi.h"
#include "win/Resources.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Sets of enumeration values, as the class library's Pascal sets.

namespace mirvane {
template <typename E>
class SetOf {
public:
    constexpr SetOf() = default;
    constexpr SetOf(std::initializer_list<E> values) {
        for (E v : values) FBits |= Bit(v);
    }
    constexpr bool Contains(E v) const { return (FBits & Bit(v)) != 0; }
    constexpr SetOf& Include(E v) {
        FBits |= Bit(v);
        return *this;
    }
    constexpr SetOf& Exclude(E v) {
        FBits &= ~Bit(v);
        return *this;
    }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr uint64_t Bits() const { return FBits; }
    static constexpr SetOf FromBits(uint64_t bits) {
        SetOf s;
        s.FBits = bits;
        return s;
    }
    constexpr SetOf operator+(SetOf o) const { return FromBits(FBits | o.FBits); }
    constexpr SetOf operator-(SetOf o) const { return FromBits(FBits & ~o.FBits); }
    constexpr SetOf operator*(SetOf o) const { return FromBits(FBits & o.FBits); }
    constexpr bool operator==(const SetOf&) const = default;

private:
    static constexpr uint64_t Bit(E v) { return uint64_t{1} << static_cast<unsigned>(v); }
    uint64_t FBits = 0;
};
}  // namespace mirvane

// ---------------------------------------------------------------------------
// Points and rectangles as the class library has them.

struct TPoint : POINT {
    constexpr TPoint() : POINT{0, 0} {}
    constexpr TPoint(LONG X, LONG Y) : POINT{X, Y} {}
    constexpr TPoint(const POINT& p) : POINT(p) {}
    constexpr bool operator==(const TPoint& o) const { return x == o.x && y == o.y; }
};

struct TRect : RECT {
    constexpr TRect() : RECT{0, 0, 0, 0} {}
    constexpr TRect(LONG Left, LONG Top, LONG Right, LONG Bottom) : RECT{Left, Top, Right, Bottom} {}
    constexpr TRect(const TPoint& TopLeft, const TPoint& BottomRight)
        : RECT{TopLeft.x, TopLeft.y, BottomRight.x, BottomRight.y} {}
    constexpr TRect(const RECT& r) : RECT(r) {}
    constexpr LONG Width() const { return right - left; }
    constexpr LONG Height() const { return bottom - top; }
    constexpr TPoint TopLeft() const { return TPoint(left, top); }
    constexpr TPoint BottomRight() const { return TPoint(right, bottom); }
    constexpr bool operator==(const TRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

struct TSize : SIZE {
    constexpr TSize() : SIZE{0, 0} {}
    constexpr TSize(LONG cx, LONG cy) : SIZE{cx, cy} {}
    constexpr TSize(const SIZE& s) : SIZE(s) {}
    constexpr bool operator==(const TSize& o) const { return cx == o.cx && cy == o.cy; }
};

constexpr TPoint Point(LONG X, LONG Y) { return TPoint(X, Y); }
constexpr TRect Rect(LONG Left, LONG Top, LONG Right, LONG Bottom) {
    return TRect(Left, Top, Right, Bottom);
}
constexpr TRect Bounds(LONG Left, LONG Top, LONG Width, LONG Height) {
    return TRect(Left, Top, Left + Width, Top + Height);
}

// ---------------------------------------------------------------------------
// Colours: 0x00BBGGRR, or 0x80000000 | COLOR_* for a system colour.

using TColor = int32_t;

namespace mirvane {
constexpr TColor SysColor(int index) { return static_cast<TColor>(0x80000000u | static_cast<uint32_t>(index)); }
}  // namespace mirvane

constexpr TColor clScrollBar = mirvane::SysColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = mirvane::SysColor(COLOR_BACKGROUND);
constexpr TColor clActiveCaption = mirvane::SysColor(COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = mirvane::SysColor(COLOR_INACTIVECAPTION);
constexpr TColor clMenu = mirvane::SysColor(COLOR_MENU);
constexpr TColor clWindow = mirvane::SysColor(COLOR_WINDOW);
constexpr TColor clWindowFrame = mirvane::SysColor(COLOR_WINDOWFRAME);
constexpr TColor clMenuText = mirvane::SysColor(COLOR_MENUTEXT);
constexpr TColor clWindowText = mirvane::SysColor(COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = mirvane::SysColor(COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = mirvane::SysColor(COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = mirvane::SysColor(COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = mirvane::SysColor(COLOR_APPWORKSPACE);
constexpr TColor clHighlight = mirvane::SysColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = mirvane::SysColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = mirvane::SysColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = mirvane::SysColor(COLOR_BTNSHADOW);
constexpr TColor clGrayText = mirvane::SysColor(COLOR_GRAYTEXT);
constexpr TColor clBtnText = mirvane::SysColor(COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = mirvane::SysColor(COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = mirvane::SysColor(COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = mirvane::SysColor(COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = mirvane::SysColor(COLOR_3DLIGHT);
constexpr TColor clInfoText = mirvane::SysColor(COLOR_INFOTEXT);
constexpr TColor clInfoBk = mirvane::SysColor(COLOR_INFOBK);

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// System colours become their current RGB value; clNone and clDefault are
// left as they are.
COLORREF ColorToRGB(TColor Color);
// "clRed" for a named colour, otherwise "$" and eight hex digits.
std::string ColorToString(TColor Color);
// A name (any case) or a number ("$00FF8000", "255"); EConvertError otherwise.
TColor StringToColor(const std::string& S);
bool ColorToIdent(int32_t Color, std::string& Ident);
bool IdentToColor(const std::string& Ident, int32_t& Color);
// Every named colour in the class library's order.
void GetColorValues(const std::function<void(const std::string&)>& Proc);

// ---------------------------------------------------------------------------

class TCanvas;
class TGraphic;
class TBitmap;

// Something shared whose change its owners hear of.
class TGraphicsObject : public TPersistent {
public:
    TNotifyEvent OnChange;

protected:
    virtual void Changed();
};

// ---------------------------------------------------------------------------
// Fonts

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = mirvane::SetOf<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = BYTE;
using TFontName = std::string;

namespace mirvane {
// The pixels per inch new fonts take (the screen's; 96 until it says).
int DefaultPixelsPerInch();
void SetDefaultPixelsPerInch(int Value);
// The rest of a stream's bytes (the pictures' and the image lists' readers).
std::vector<unsigned char> ReadAll(TStream* Stream);
}  // namespace mirvane

class TFont : public TGraphicsObject {
public:
    TFont();
    ~TFont() override;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    void Assign(TPersistent* Source) override;

    // Made on demand from the properties; owned by the font.
    HFONT Handle();
    // Takes the font over (it is deleted with the font or the next change)
    // and reads the properties from it; its escapement stays until a
    // property that makes the font (not the colour) changes.
    void SetHandle(HFONT Value);

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // Cell height in pixels when positive, character height when negative.
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    const TFontName& Name() const { return FName; }
    void SetName(const TFontName& Value);
    // Points: -Height * 72 / PixelsPerInch, rounded.
    int Size() const;
    void SetSize(int Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch Value);
    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset Value);
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }

private:
    void FreeHandle();
    TColor FColor = clWindowText;
    int FHeight;
    TFontName FName = "MS Sans Serif";
    TFontStyles FStyle;
    TFontPitch FPitch = fpDefault;
    TFontCharset FCharset = DEFAULT_CHARSET;
    int FPixelsPerInch;
    HFONT FHandle = nullptr;
    LOGFONTA FExtra{};  // the parts of an adopted handle the properties lack
};

// ---------------------------------------------------------------------------
// Pens and brushes

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
    pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
    pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};

class TPen : public TGraphicsObject {
public:
    TPen() = default;
    ~TPen() override;
    TPen(const TPen&) = delete;
    TPen& operator=(const TPen&) = delete;

    void Assign(TPersistent* Source) override;
    HPEN Handle();
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TPenMode Mode() const { return FMode; }
    void SetMode(TPenMode Value);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value);
    int Width() const { return FWidth; }
    void SetWidth(int Value);

private:
    void FreeHandle();
    TColor FColor = clBlack;
    TPenMode FMode = pmCopy;
    TPenStyle FStyle = psSolid;
    int FWidth = 1;
    HPEN FHandle = nullptr;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBrush : public TGraphicsObject {
public:
    TBrush() = default;
    ~TBrush() override;
    TBrush(const TBrush&) = delete;
    TBrush& operator=(const TBrush&) = delete;

    void Assign(TPersistent* Source) override;
    HBRUSH Handle();
    TColor Color() const { return FColor; }
    // Setting a colour makes a clear brush solid, as in the class library.
    void SetColor(TColor Value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value);
    // A pattern brush of the bitmap (not owned; copied when the handle is made).
    TBitmap* Bitmap() const { return FBitmap; }
    void SetBitmap(TBitmap* Value);

private:
    void FreeHandle();
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
    TBitmap* FBitmap = nullptr;
    HBRUSH FHandle = nullptr;
};

// ---------------------------------------------------------------------------
// The canvas

enum TCanvasStateFlag { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasState = mirvane::SetOf<TCanvasStateFlag>;
using TCopyMode = DWORD;

class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // The DC, made on demand by CreateHandle; setting one that the canvas
    // does not own (the owner frees it) selects the canvas's objects into it.
    HDC Handle();
    void SetHandle(HDC Value);
    bool HandleAllocated() const { return FHandle != nullptr; }

    TPen* Pen() const { return FPen.get(); }
    TBrush* Brush() const { return FBrush.get(); }
    TFont* Font() const { return FFont.get(); }
    void SetPen(TPen* Value) { FPen->Assign(Value); }
    void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    TCopyMode CopyMode() const { return FCopyMode; }
    void SetCopyMode(TCopyMode Value) { FCopyMode = Value; }
    TPoint PenPos();
    void SetPenPos(TPoint Value) { MoveTo(Value.x, Value.y); }
    // The current clip box.
    TRect ClipRect();

    TColor Pixels(int X, int Y);
    void SetPixels(int X, int Y, TColor Value);

    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    void Polyline(const std::vector<TPoint>& Points);
    void Polygon(const std::vector<TPoint>& Points);
    void Rectangle(int X1, int Y1, int X2, int Y2);
    void Rectangle(const TRect& R) { Rectangle(R.left, R.top, R.right, R.bottom); }
    void Ellipse(int X1, int Y1, int X2, int Y2);
    void FillRect(const TRect& R);
    void FrameRect(const TRect& R);
    void DrawFocusRect(const TRect& R);

    void TextOut(int X, int Y, const std::string& Text);
    // Text clipped to R, the rectangle filled first unless the brush is clear.
    void TextRect(const TRect& R, int X, int Y, const std::string& Text);
    TSize TextExtent(const std::string& Text);
    int TextWidth(const std::string& Text) { return TextExtent(Text).cx; }
    int TextHeight(const std::string& Text) { return TextExtent(Text).cy; }

    void Draw(int X, int Y, TGraphic* Graphic);
    void StretchDraw(const TRect& R, TGraphic* Graphic);
    void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
    // Copies Source of the bitmap to Dest, the pixels of colour Color
    // replaced by this canvas's brush.
    void BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color);

    // Serialises drawing from several threads, as the class library does.
    void Lock();
    void Unlock();
    bool TryLock();
    int LockCount() const { return FLockCount; }

    void Refresh();

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    // Called when a DC is needed and none is set; the base makes none, and
    // drawing on a canvas without one raises EInvalidGraphicOperation.
    virtual void CreateHandle();
    virtual void Changed();
    virtual void Changing();
    void RequiredState(TCanvasState ReqState);
    // Deselects the canvas's objects and forgets the DC (the caller frees it).
    void DeselectHandles();

private:
    void FontChanged(TObject* Sender);
    void PenChanged(TObject* Sender);
    void BrushChanged(TObject* Sender);
    void CreateFont();
    void CreatePen();
    void CreateBrush();

    HDC FHandle = nullptr;
    TCanvasState FState;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
    TCopyMode FCopyMode = SRCCOPY;
    int FLockCount = 0;
    std::recursive_mutex FMutex;
    HGDIOBJ FOldFont = nullptr, FOldPen = nullptr, FOldBrush = nullptr;
};

// Draws Width nested frames: top and left edges in TopColor, bottom and
// right in BottomColor; Rect shrinks by Width on each side.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width);

// ---------------------------------------------------------------------------
// Graphics

class TGraphic : public TPersistent {
public:
    TGraphic() = default;
    ~TGraphic() override = default;

    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetWidth(int Value) = 0;
    virtual void SetHeight(int Value) = 0;
    virtual bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool Value);
    bool Modified() const { return FModified; }
    void SetModified(bool Value);

    virtual void LoadFromStream(TStream* Stream) = 0;
    virtual void SaveToStream(TStream* Stream) = 0;
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName);

    TNotifyEvent OnChange;

protected:
    friend class TCanvas;
    virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;
    virtual void Changed(TObject* Sender);

    bool FTransparent = false;
    bool FModified = false;
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };

class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void Assign(TPersistent* Source) override;

    bool Empty() const override;
    int Width() const override;
    int Height() const override;
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    void SetSize(int AWidth, int AHeight);

    // A canvas on the bitmap's pixels.
    TCanvas* Canvas();
    // The bitmap, owned by this object; setting one takes it over.
    HBITMAP Handle();
    void SetHandle(HBITMAP Value);
    // Gives the bitmap away (the caller deletes it); the object is empty.
    HBITMAP ReleaseHandle();
    // The pixels; null while empty.
    mirvane::Surface* Surface();
    const mirvane::Surface* Surface() const;

    TPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat Value) { FPixelFormat = Value; }
    bool Monochrome() const { return FMonochrome; }
    void SetMonochrome(bool Value);
    // tmAuto: the bottom-left pixel's colour; tmFixed: the colour set.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor Value);
    TTransparentMode TransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode Value);

    // A bitmap resource (BMP or PNG bytes); EResNotFound when missing.
    void LoadFromResourceName(HINSTANCE Instance, const std::string& ResName);
    void LoadFromResourceID(HINSTANCE Instance, int ResID);
    // BMP files (PNG is read as well).
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;

    void Dormant() {}
    void FreeImage() {}
    // Turns the bitmap into a two-colour mask: TransparentColor white,
    // everything else black.
    void Mask(TColor TransparentColor);

protected:
    void Draw(TCanvas* ACanvas, const TRect& Rect) override;

private:
    void Changing();
    void NewImage(int W, int H);
    void DetachCanvas();

    HBITMAP FHandle = nullptr;
    std::unique_ptr<TCanvas> FCanvas;
    TPixelFormat FPixelFormat = pfDevice;
    bool FMonochrome = false;
    TColor FTransparentColor = clDefault;
    TTransparentMode FTransparentMode = tmAuto;
};

MIRVANE_EXCEPTION_CLASS(EInvalidGraphic, Exception);
MIRVANE_EXCEPTION_CLASS(EInvalidGraphicOperation, Exception);

class TIcon : public TGraphic {
public:
    TIcon() = default;
    ~TIcon() override;
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;

    void Assign(TPersistent* Source) override;
    bool Empty() const override { return FHandle == nullptr; }
    int Width() const override;
    int Height() const override;
    // An icon's size is its image's.
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    bool Transparent() const override { return true; }

    // Owned; setting one takes it over.
    HICON Handle() const { return FHandle; }
    void SetHandle(HICON Value);
    HICON ReleaseHandle();
    // An icon resource of the module (its image closest to 32 by 32).
    void LoadFromResourceName(HINSTANCE Instance, const std::string& ResName);
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;

protected:
    void Draw(TCanvas* ACanvas, const TRect& Rect) override;

private:
    HICON FHandle = nullptr;
    std::vector<unsigned char> FData;  // the icon file, for saving
};

class TPicture : public TPersistent {
public:
    TPicture() = default;
    ~TPicture() override;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    void Assign(TPersistent* Source) override;
    TGraphic* Graphic() const { return FGraphic.get(); }
    // A copy of Value (null empties the picture).
    void SetGraphic(TGraphic* Value);
    // Makes the picture a bitmap (an icon) when it holds something else.
    TBitmap* Bitmap();
    TIcon* Icon();
    int Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int Height() const { return FGraphic ? FGraphic->Height() : 0; }
    // .bmp, .png and .ico, by extension in any case.
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName);

    TNotifyEvent OnChange;

private:
    void Changed(TObject* Sender);
    std::unique_ptr<TGraphic> FGraphic;
};

// ---------------------------------------------------------------------------
// Image lists

enum TResType { rtBitmap, rtCursor, rtIcon };
enum TLoadResource { lrDefaultColor, lrDefaultSize, lrFromFile, lrMap3DColors, lrTransparent, lrMonoChrome };
using TLoadResources = mirvane::SetOf<TLoadResource>;
enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
enum TImageType { itImage, itMask };

class TCustomImageList : public TComponent {
public:
    explicit TCustomImageList(TComponent* AOwner);
    TCustomImageList(TComponent* AOwner, int AWidth, int AHeight);
    ~TCustomImageList() override;

    void Assign(TPersistent* Source) override;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Changing the size empties the list.
    void SetWidth(int Value);
    void SetHeight(int Value);
    int Count() const { return static_cast<int>(FImages.size()); }
    TColor BkColor() const { return FBkColor; }
    void SetBkColor(TColor Value);
    TDrawingStyle DrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TDrawingStyle Value) { FDrawingStyle = Value; }
    bool Masked() const { return FMasked; }
    void SetMasked(bool Value) { FMasked = Value; }
    int AllocBy() const { return FAllocBy; }
    void SetAllocBy(int Value) { FAllocBy = Value; }

    // The image (cut into Width-wide pieces when wider) with its mask (white
    // = transparent; null: opaque); answers the index of the first added.
    int Add(TBitmap* Image, TBitmap* Mask);
    // Pixels of MaskColor become transparent.
    int AddMasked(TBitmap* Image, TColor MaskColor);
    int AddIcon(TIcon* Image);
    void Insert(int Index, TBitmap* Image, TBitmap* Mask);
    void Replace(int Index, TBitmap* Image, TBitmap* Mask);
    void ReplaceMasked(int Index, TBitmap* NewImage, TColor MaskColor);
    void Delete(int Index);
    void Clear();
    void Move(int CurIndex, int NewIndex);

    // Nothing for an index out of range. A disabled image is drawn embossed
    // in the button highlight and shadow colours.
    void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true);
    void DrawOverlay(TCanvas* Canvas, int X, int Y, int ImageIndex, int Overlay, bool Enabled = true);
    // The image drawn on white into a bitmap of the list's size.
    void GetBitmap(int Index, TBitmap* Image);
    void GetIcon(int Index, TIcon* Image);

    // Replaces the list's images by a resource of the module (a file with
    // lrFromFile), cut into images Width pixels wide (0: as wide as the strip
    // is high) and as high as the strip. MaskColor clNone: no mask;
    // clDefault: the top-left pixel's colour. False when missing or damaged.
    bool GetInstRes(HINSTANCE Instance, TResType ResType, const std::string& Name, int Width,
                    TLoadResources LoadFlags, TColor MaskColor);
    // The same from the calling module's own resources.
    [[gnu::visibility("hidden")]] bool GetResource(TResType ResType, const std::string& Name,
                                                   int Width, TLoadResources LoadFlags,
                                                   TColor MaskColor) {
        return GetInstRes(HInstance(), ResType, Name, Width, LoadFlags, MaskColor);
    }
    [[gnu::visibility("hidden")]] bool ResourceLoad(TResType ResType, const std::string& Name,
                                                    TColor MaskColor) {
        return GetInstRes(HInstance(), ResType, Name, FWidth, {}, MaskColor);
    }
    bool FileLoad(TResType ResType, const std::string& Name, TColor MaskColor);

    // A picture of one image and its mask (true = transparent).
    const mirvane::Surface* ImageSurface(int Index) const;
    const std::vector<bool>* ImageMask(int Index) const;

    TNotifyEvent OnChange;

protected:
    virtual void Change();

private:
    struct Image {
        mirvane::Surface Pixels;
        std::vector<bool> Mask;  // true = transparent
    };
    std::vector<Image> Split(const mirvane::Surface& strip, const std::vector<bool>* mask) const;
    void DrawImage(TCanvas* Canvas, int X, int Y, const Image& image, bool Enabled);

    int FWidth = 16;
    int FHeight = 16;
    TColor FBkColor = clNone;
    TDrawingStyle FDrawingStyle = dsNormal;
    bool FMasked = true;
    int FAllocBy = 4;
    std::vector<Image> FImages;
};

class TImageList : public TCustomImageList {
public:
    using TCustomImageList::TCustomImageList;
};
