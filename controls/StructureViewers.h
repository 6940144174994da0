// An owner-drawn combo box whose items carry an image and an indentation
// level, so that a flat list can show a small tree (a class heading with
// its classes, a class with its members). The owner gives each item's
// image and level through OnGetItemViewProps.
#pragma once

#include <functional>

#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"

using TGetItemViewPropsEvent =
    std::function<void(TObject* Sender, int Index, int& IndentIndex, int& ImageIndex)>;

class TCustomImageListComboBox : public TCustomComboBox {
public:
    explicit TCustomImageListComboBox(TComponent* AOwner);

    // The height of every item: 16 pixels at 96 pixels per inch, scaled.
    int ItemHeightFixed = 16;

    // Not owned: when the list goes, the box goes on without images.
    TCustomImageList* ImageList() const { return FImageList; }
    void SetImageList(TCustomImageList* Value);
    int IndentWidth() const { return FIndentWidth; }
    void SetIndentWidth(int Value);
    // The highlight spans the whole row, not just the text.
    bool FullTextSelect() const { return FFullTextSelect; }
    void SetFullTextSelect(bool Value) { FFullTextSelect = Value; }

    TGetItemViewPropsEvent OnGetItemViewProps;

protected:
    void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
    void MeasureItem(int Index, int& Height) override;
    int GetItemHt() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TCustomImageList* FImageList = nullptr;
    int FIndentWidth = 0;
    bool FFullTextSelect = false;
};

class TImageListComboBox : public TCustomImageListComboBox {
public:
    using TCustomImageListComboBox::TCustomImageListComboBox;
};
