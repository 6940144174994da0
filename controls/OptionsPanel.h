// The page panel of the options dialogs: a header with a bold title, a
// word-wrapped description and a divider line, above the page's own
// controls. The header grows with the screen's pixels per inch.
#pragma once

#include <cstdint>
#include <string>

#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

class TOptionsPanel : public TCustomPanel {
public:
    explicit TOptionsPanel(TComponent* AOwner);

    std::string Title() { return TitleLabel->Caption(); }
    void SetTitle(const std::string& Value) { TitleLabel->SetCaption(Value); }
    std::string Description() { return DescriptionLabel->Caption(); }
    void SetDescription(const std::string& Value) { DescriptionLabel->SetCaption(Value); }
    int32_t TitleHeight() const { return FTitleHeight; }
    void SetTitleHeight(int32_t Value);
    int32_t LabelBorder() const { return FLabelBorder; }
    void SetLabelBorder(int32_t Value);
    bool DividerVisible() const { return Divider->Visible(); }
    void SetDividerVisible(bool Value) { Divider->SetVisible(Value); }
    TFont* TitleFont() const { return TitleLabel->Font(); }
    void SetTitleFont(TFont* Value) { TitleLabel->Font()->Assign(Value); }
    TFont* LabelFont() const { return DescriptionLabel->Font(); }
    void SetLabelFont(TFont* Value) { DescriptionLabel->Font()->Assign(Value); }
    const std::string& IniSectionName() const { return FIniSectionName; }
    void SetIniSectionName(const std::string& Value) { FIniSectionName = Value; }

    TPanel* Header = nullptr;
    TLabel* TitleLabel = nullptr;
    TLabel* DescriptionLabel = nullptr;
    TBevel* Divider = nullptr;

protected:
    void Resize() override;

private:
    void LayoutHeader();

    int32_t FTitleHeight = 70;
    int32_t FLabelBorder = 5;
    std::string FIniSectionName;
};
