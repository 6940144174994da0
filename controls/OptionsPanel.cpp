#include "controls/OptionsPanel.h"

#include "vcl/Forms.h"

TOptionsPanel::TOptionsPanel(TComponent* AOwner) : TCustomPanel(AOwner) {
    SetBounds(Left(), Top(), 300, 220);
    SetCaption("");

    Header = new TPanel(this);
    Header->SetParent(this);
    Header->SetBevelInner(bvNone);
    Header->SetBevelOuter(bvNone);
    Header->SetCaption("");
    Header->SetHeight(FTitleHeight);

    TitleLabel = new TLabel(this);
    TitleLabel->SetParent(Header);
    TitleLabel->SetAlign(alTop);
    TitleLabel->SetAutoSize(true);
    TitleLabel->SetWordWrap(false);
    TFontStyles bold;
    bold.Include(fsBold);
    TitleLabel->Font()->SetStyle(bold);
    TitleLabel->Font()->SetSize(12);
    TitleLabel->SetCaption("Title");

    Divider = new TBevel(this);
    Divider->SetParent(Header);
    Divider->SetShape(bsTopLine);
    Divider->SetHeight(3);
    Divider->SetAlign(alBottom);

    DescriptionLabel = new TLabel(this);
    DescriptionLabel->SetParent(Header);
    DescriptionLabel->SetAutoSize(false);
    DescriptionLabel->SetWordWrap(true);
    DescriptionLabel->SetCaption("Description");

    LayoutHeader();
}

void TOptionsPanel::SetTitleHeight(int32_t Value) {
    FTitleHeight = Value;
    LayoutHeader();
}

void TOptionsPanel::SetLabelBorder(int32_t Value) {
    FLabelBorder = Value;
    LayoutHeader();
}

void TOptionsPanel::Resize() {
    TCustomPanel::Resize();
    LayoutHeader();
}

void TOptionsPanel::LayoutHeader() {
    if (Header == nullptr || DescriptionLabel == nullptr) return;  // still being built
    int h = FTitleHeight;
    if (Screen != nullptr && Screen->PixelsPerInch() != 96)
        h = static_cast<int>(static_cast<int64_t>(FTitleHeight) * Screen->PixelsPerInch() / 96);
    Header->SetBounds(FLabelBorder, FLabelBorder, Width() - 2 * FLabelBorder, h);
    const int titleHeight = TitleLabel->Height();
    DescriptionLabel->SetBounds(0, titleHeight, Header->Width(),
                                Header->Height() - titleHeight - Divider->Height() - 4);
}
