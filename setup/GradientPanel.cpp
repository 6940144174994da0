#include "setup/GradientPanel.h"

#include <climits>

#include "win/Window.h"

int64_t mirvane::MulDiv64(int64_t Number, int64_t Numerator, int64_t Denominator) {
    // The callers keep |Number * Numerator| well below 2^63 (a 32-bit count
    // times a pixel extent or a channel step).
    int64_t product = Number * Numerator;
    int64_t q = product / Denominator;
    int64_t r = product % Denominator;
    int64_t absR = r < 0 ? -r : r;
    int64_t absD = Denominator < 0 ? -Denominator : Denominator;
    if (2 * absR >= absD) q += ((product < 0) != (Denominator < 0)) ? -1 : 1;
    return q;
}

namespace {

bool FitsInt(int64_t v) { return v >= INT_MIN && v <= INT_MAX; }

// The platform's MulDiv where every argument is a 32-bit integer, the same
// rounding in 64 bits where a band count of 2^31 or more does not fit.
int64_t Scale(int64_t Number, int64_t Numerator, int64_t Denominator) {
    if (FitsInt(Number) && FitsInt(Numerator) && FitsInt(Denominator))
        return MulDiv(static_cast<int>(Number), static_cast<int>(Numerator), static_cast<int>(Denominator));
    return mirvane::MulDiv64(Number, Numerator, Denominator);
}

struct Channels {
    int64_t R, G, B;
};

Channels Split(TColor Color) {
    COLORREF c = ColorToRGB(Color);
    return {static_cast<int64_t>(c & 0xFF), static_cast<int64_t>((c >> 8) & 0xFF),
            static_cast<int64_t>((c >> 16) & 0xFF)};
}

}  // namespace

void FillGradient(TCanvas* Canvas, const TRect& Rect, TColor BeginColor, TColor EndColor, uint32_t Count,
                  TGradientFillMode Mode) {
    const int64_t height = static_cast<int64_t>(Rect.bottom) - Rect.top;
    const int64_t width = static_cast<int64_t>(Rect.right) - Rect.left;
    if (Count == 0 || height <= 0 || width <= 0) return;
    const Channels from = Split(BeginColor);
    const Channels to = Split(EndColor);
    const int64_t n = Count;
    const bool vertical = Mode == gfmUpToDown;
    const int64_t extent = (vertical ? height : width) - 1;
    const int64_t origin = vertical ? Rect.top : Rect.left;

    auto edge = [&](int64_t i) { return Scale(i, extent, n); };
    auto paintBand = [&](int64_t i, int64_t start, int64_t stop) {
        if (start >= stop) return;  // an empty band paints nothing
        int64_t r = from.R, g = from.G, b = from.B;
        if (n >= 2) {
            r += Scale(i, to.R - from.R, n - 1);
            g += Scale(i, to.G - from.G, n - 1);
            b += Scale(i, to.B - from.B, n - 1);
        }
        COLORREF color = static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
        TRect band = vertical ? TRect(Rect.left, static_cast<int>(origin + start), Rect.right - 1,
                                      static_cast<int>(origin + stop))
                              : TRect(static_cast<int>(origin + start), Rect.top,
                                      static_cast<int>(origin + stop), Rect.bottom - 1);
        Canvas->Brush()->SetStyle(bsSolid);
        Canvas->Brush()->SetColor(static_cast<TColor>(color));
        Canvas->FillRect(band);
    };

    if (n <= extent + 1) {
        for (int64_t i = 0; i < n; ++i) paintBand(i, edge(i), edge(i + 1));
        return;
    }
    // More bands than pixels: the bands are disjoint and in order, so each
    // pixel line belongs to exactly one band; find that band for each line
    // instead of walking the empty ones.
    int64_t p = 0;
    while (p < extent) {
        // The last band whose edge rounds to p or below: edge(i) <= p holds
        // while 2 * i * extent < (2 * p + 1) * n.
        unsigned __int128 num = static_cast<unsigned __int128>(2 * p + 1) * static_cast<uint64_t>(n);
        unsigned __int128 den = static_cast<unsigned __int128>(2 * extent);
        int64_t i = static_cast<int64_t>((num + den - 1) / den) - 1;
        if (i > n - 1) i = n - 1;
        if (i < 0) i = 0;
        while (i < n - 1 && edge(i + 1) <= p) ++i;
        while (i > 0 && edge(i) > p) --i;
        int64_t stop = edge(i + 1);
        paintBand(i, edge(i), stop);
        p = stop > p ? stop : p + 1;
    }
}

TGradientPanel::TGradientPanel(TComponent* AOwner) : TPanel(AOwner) {}

void TGradientPanel::SetNumColors(uint32_t Value) {
    if (FNumColors == Value) return;
    FNumColors = Value;
    Invalidate();
}

void TGradientPanel::SetBeginColor(TColor Value) {
    if (FBeginColor == Value) return;
    FBeginColor = Value;
    Invalidate();
}

void TGradientPanel::SetEndColor(TColor Value) {
    if (FEndColor == Value) return;
    FEndColor = Value;
    Invalidate();
}

void TGradientPanel::SetPaintMode(TGradientFillMode Value) {
    if (FPaintMode == Value) return;
    FPaintMode = Value;
    Invalidate();
}

void TGradientPanel::BevelColors(TPanelBevel Bevel, TColor& UpperLeft, TColor& LowerRight) const {
    if (Bevel == bvLowered) {
        UpperLeft = clBtnShadow;
        LowerRight = clBtnHighlight;
    } else {
        UpperLeft = clBtnHighlight;
        LowerRight = FEndColor;
    }
}

void TGradientPanel::Paint() {
    TCanvas* c = Canvas();
    TRect r = GetClientRect();
    TColor upperLeft, lowerRight;
    if (BevelOuter() != bvNone) {
        BevelColors(BevelOuter(), upperLeft, lowerRight);
        Frame3D(c, r, upperLeft, lowerRight, BevelWidth());
    }
    Frame3D(c, r, Color(), Color(), BorderWidth());
    if (BevelInner() != bvNone) {
        BevelColors(BevelInner(), upperLeft, lowerRight);
        Frame3D(c, r, upperLeft, lowerRight, BevelWidth());
    }
    FillGradient(c, r, FBeginColor, FEndColor, FNumColors, FPaintMode);
}
