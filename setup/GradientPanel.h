// A panel whose face is a run of colour bands from BeginColor to EndColor,
// top to bottom or left to right. The backdrop of setup is one.
//
// The band edges and colours use MulDiv rounding (halves away from zero).
// Band counts of 2^31 and more are handled in 64 bits, and a count larger
// than the area paints only the bands that hold a pixel, so painting never
// costs more than one fill per pixel row or column of the area.
#pragma once

#include <cstdint>

#include "vcl/ExtCtrls.h"
#include "vcl/Graphics.h"

enum TGradientFillMode { gfmUpToDown, gfmLeftToRight };

// Fills Rect with Count bands from BeginColor to EndColor, each a solid
// fill; the last pixel row and column of the area stay unpainted.
void FillGradient(TCanvas* Canvas, const TRect& Rect, TColor BeginColor, TColor EndColor,
                  uint32_t Count, TGradientFillMode Mode);

namespace mirvane {
// Number * Numerator / Denominator in 64 bits, halves rounded away from
// zero, as MulDiv does for 32-bit arguments. Denominator must not be 0.
int64_t MulDiv64(int64_t Number, int64_t Numerator, int64_t Denominator);
}  // namespace mirvane

class TGradientPanel : public TPanel {
public:
    explicit TGradientPanel(TComponent* AOwner);

    uint32_t NumColors() const { return FNumColors; }
    void SetNumColors(uint32_t Value);
    TColor BeginColor() const { return FBeginColor; }
    void SetBeginColor(TColor Value);
    TColor EndColor() const { return FEndColor; }
    void SetEndColor(TColor Value);
    TGradientFillMode PaintMode() const { return FPaintMode; }
    void SetPaintMode(TGradientFillMode Value);

protected:
    void Paint() override;

private:
    // Upper-left and lower-right colour of a bevel: a raised one ends in
    // EndColor, so the frame blends into the gradient's dark end.
    void BevelColors(TPanelBevel Bevel, TColor& UpperLeft, TColor& LowerRight) const;

    uint32_t FNumColors = 128;
    TColor FBeginColor = 0xFF0000;
    TColor FEndColor = 0;
    TGradientFillMode FPaintMode = gfmUpToDown;
};
