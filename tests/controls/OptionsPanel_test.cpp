#include "controls/OptionsPanel.h"

#include <gtest/gtest.h>

#include "support/Gui.h"
#include "vcl/Forms.h"

namespace {

class OptionsPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ppi = Screen->PixelsPerInch();
        form = mirvane::Make<TForm>(Application);
        form->SetBounds(0, 0, 400, 300);
    }
    void TearDown() override {
        Screen->SetPixelsPerInch(ppi);
        mirvane::ResetApplication();
    }
    TOptionsPanel* Make() {
        auto* p = new TOptionsPanel(form);
        p->SetParent(form);
        return p;
    }
    int ppi = 96;
    TForm* form = nullptr;
};

TEST_F(OptionsPanelTest, StartsWithItsDefaultsAndLaysOutTheHeader) {
    TOptionsPanel* p = Make();
    EXPECT_EQ(p->Width(), 300);
    EXPECT_EQ(p->Height(), 220);
    EXPECT_EQ(p->Caption(), "");
    EXPECT_EQ(p->Title(), "Title");
    EXPECT_EQ(p->Description(), "Description");
    EXPECT_EQ(p->TitleHeight(), 70);
    EXPECT_EQ(p->LabelBorder(), 5);
    EXPECT_TRUE(p->IniSectionName().empty());
    EXPECT_TRUE(p->TitleLabel->Font()->Style().Contains(fsBold));
    EXPECT_EQ(p->TitleLabel->Font()->Size(), 12);
    EXPECT_EQ(p->Header->BoundsRect(), TRect(5, 5, 295, 75));
    const int title = p->TitleLabel->Height();
    EXPECT_EQ(p->DescriptionLabel->BoundsRect(), TRect(0, title, 290, 70 - 3 - 4));
    EXPECT_EQ(p->Divider->Align(), alBottom);
    EXPECT_EQ(p->Divider->Height(), 3);
    EXPECT_TRUE(p->DividerVisible());
    p->SetDividerVisible(false);
    EXPECT_FALSE(p->Divider->Visible());
}

TEST_F(OptionsPanelTest, SizeAndBorderChangesLayOutAgain) {
    TOptionsPanel* p = Make();
    p->SetWidth(400);
    EXPECT_EQ(p->Header->Width(), 390);
    EXPECT_EQ(p->DescriptionLabel->Width(), 390);
    p->SetLabelBorder(10);
    EXPECT_EQ(p->Header->BoundsRect(), TRect(10, 10, 390, 80));
    p->SetTitleHeight(100);
    EXPECT_EQ(p->Header->Height(), 100);
    EXPECT_EQ(p->DescriptionLabel->Height(), 100 - p->TitleLabel->Height() - 3 - 4);
}

TEST_F(OptionsPanelTest, TheHeaderGrowsWithThePixelsPerInch) {
    Screen->SetPixelsPerInch(120);
    TOptionsPanel* p = Make();
    EXPECT_EQ(p->Header->Height(), 87);  // 70 * 120 / 96, truncated
}

TEST_F(OptionsPanelTest, TheTitleFontIsTheTitlesAndTheLabelFontTheDescriptions) {
    TOptionsPanel* p = Make();
    TFont font;
    font.SetColor(clRed);
    p->SetTitleFont(&font);
    EXPECT_EQ(p->TitleLabel->Font()->Color(), clRed);
    EXPECT_NE(p->DescriptionLabel->Font()->Color(), clRed);
    font.SetColor(clGreen);
    p->SetLabelFont(&font);
    EXPECT_EQ(p->DescriptionLabel->Font()->Color(), clGreen);
    EXPECT_EQ(p->TitleFont(), p->TitleLabel->Font());
    EXPECT_EQ(p->LabelFont(), p->DescriptionLabel->Font());
}

}  // namespace
