#include <gtest/gtest.h>

#include <string>

#include "support/Gui.h"
#include "controls/ppplabel.h"
#include "vcl/Forms.h"

namespace {

class PPPLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = mirvane::Make<TForm>(Application);
        form->SetBounds(10, 10, 400, 200);
        label = new TPPPLabel(form);
        label->SetParent(form);
        label->SetAutoSize(false);
        label->SetBounds(8, 8, 120, 13);
    }
    void TearDown() override { mirvane::ResetApplication(); }
    int Width(const std::string& s) {
        TBitmap bmp;
        bmp.SetSize(1, 1);
        bmp.Canvas()->SetFont(label->Font());
        return bmp.Canvas()->TextWidth(s);
    }
    TForm* form = nullptr;
    TPPPLabel* label = nullptr;
};

TEST_F(PPPLabelTest, ACaptionThatFitsIsShownWhole) {
    label->SetCaption("C:\\Mirvane");
    EXPECT_EQ(label->DisplayText(), "C:\\Mirvane");
}

TEST_F(PPPLabelTest, ALongCaptionKeepsTheLongestStartThatFitsWithDots) {
    const std::string caption = "C:\\Program Files\\Oskvale\\Mirvane Pro\\for C++ Builder 3\\Mirvane";
    label->SetCaption(caption);
    std::string shown = label->DisplayText();
    ASSERT_GT(shown.size(), 4u);
    ASSERT_EQ(shown.substr(shown.size() - 3), "...");
    std::string kept = shown.substr(0, shown.size() - 3);
    EXPECT_EQ(caption.compare(0, kept.size(), kept), 0);
    EXPECT_LE(Width(shown), label->ClientWidth());
    // One character more would not have fitted.
    EXPECT_GT(Width(caption.substr(0, kept.size() + 1) + "..."), label->ClientWidth());
}

TEST_F(PPPLabelTest, AtWorstOneCharacterAndDotsRemain) {
    label->SetWidth(4);
    label->SetCaption("Mirvane");
    EXPECT_EQ(label->DisplayText(), "M...");
    label->SetCaption("W");
    EXPECT_EQ(label->DisplayText(), "W");
}

TEST_F(PPPLabelTest, WordWrapNeverShortens) {
    label->SetWordWrap(true);
    const std::string caption(200, 'x');
    label->SetCaption(caption);
    EXPECT_EQ(label->DisplayText(), caption);
}

TEST_F(PPPLabelTest, TheShortenedTextIsWhatIsPainted) {
    form->SetColor(clWhite);
    label->SetColor(clWhite);
    label->SetCaption(std::string(60, 'W'));
    form->Show();
    mirvane::test::Pump();
    // The dots sit at the end of the drawn text; the rest of the label is
    // blank, so nothing was drawn past the client width.
    std::string shown = label->DisplayText();
    int end = Width(shown);
    ASSERT_LE(end, label->ClientWidth());
    mirvane::Surface picture = mirvane::test::Picture(form);
    POINT at = mirvane::test::ScreenPoint(label, 0, 0);
    RECT wr{};
    GetWindowRect(form->Handle(), &wr);
    int ox = at.x - wr.left, oy = at.y - wr.top;
    const uint32_t white = mirvane::ColorRefToPixel(ColorToRGB(clWhite));
    int inkedUpTo = -1;
    for (int x = 0; x < label->Width(); ++x)
        for (int y = 0; y < label->Height(); ++y)
            if (picture.At(ox + x, oy + y) != white) inkedUpTo = x;
    EXPECT_GE(inkedUpTo, end / 2);
    EXPECT_LT(inkedUpTo, end);
}

}  // namespace
