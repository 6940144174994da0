// The colour combo box: an owner-drawn list of the class library's named
// colours, each item a swatch and the colour's name in words.
#pragma once

#include <string>

#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"

class TCustomColorComboBox : public TCustomComboBox {
public:
    explicit TCustomColorComboBox(TComponent* AOwner);

    // Appends every named colour, in the class library's order.
    void FillColors();
    TColor ColorOf(int Index) const;
    // Selects the (last) item of that colour and answers its index; -1
    // without changing the selection when none has it.
    int SelectColor(TColor Color);

    // "clInactiveCaption" shows as "Inactive Caption".
    static std::string DisplayName(const std::string& ColorName);
    // 16 pixels at 96 pixels per inch, scaled to the screen's.
    static int ScaledItemHeight();

protected:
    void MeasureItem(int Index, int& Height) override;
    void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
};

class TColorComboBox : public TCustomColorComboBox {
public:
    using TCustomColorComboBox::TCustomColorComboBox;
};
