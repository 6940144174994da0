// The layout of every form of formshot's gallery, on every page of every
// page control: no caption is wider than the control that cuts it, and no
// two sibling controls overlap unless the window puts one over the other
// on purpose (the exceptions below, each with its reason).
//
// Texts are measured as the controls draw them: with the control's font
// through DrawTextA, accelerator marks taken out.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/TestRegistry.h"
#include "tools/formshot/FormGallery.h"
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"
#include "win/Gdi.h"
#include "win/Window.h"

namespace {

// Sibling pairs that overlap by design: form (gallery name prefix), the two
// controls (either order) and why.
struct AllowedOverlap {
    const char* Form;
    const char* First;
    const char* Second;
    const char* Reason;
};

// A name ending in "*" stands for every name that starts with the rest.
const AllowedOverlap kAllowedOverlaps[] = {
    {"views.options.", "OptionsPanel*", "OptionsPanel*",
     "the option pages share one place; the tree shows one page at a time"},
    {"help.settings", "OptionsPanel*", "OptionsPanel*",
     "the sixteen option pages share one place; the tree shows one page at a time"},
    {"code.addmethod.cpp", "TypeProcedureRB", "*",
     "hidden for a C++ class: the other method types close up from the first visible one"},
    {"code.addmethod.pascal", "FunctionResultTypeCOB", "FunctionResultTypeExtCOB",
     "the extension box is hidden for a Pascal class and the result box widened over its place"},
};

bool NameIs(const std::string& Name, const std::string& Pattern) {
    if (!Pattern.empty() && Pattern.back() == '*') return Name.rfind(Pattern.substr(0, Pattern.size() - 1), 0) == 0;
    return Name == Pattern;
}

bool Allowed(const std::string& Form, const std::string& A, const std::string& B) {
    for (const AllowedOverlap& o : kAllowedOverlaps) {
        if (Form.rfind(o.Form, 0) != 0) continue;
        if ((NameIs(A, o.First) && NameIs(B, o.Second)) || (NameIs(A, o.Second) && NameIs(B, o.First))) return true;
    }
    return false;
}

std::string Path(TControl* C) {
    std::string path;
    for (TControl* c = C; c != nullptr; c = c->Parent()) {
        std::string name = c->Name().empty() ? c->ClassName() : c->Name();
        path = path.empty() ? name : name + "." + path;
    }
    return path;
}

// The extent of Text as DrawTextA lays it out with Flags (single line
// unless DT_WORDBREAK asks for lines at most Width wide).
TSize Measure(TControl* C, const std::string& Text, UINT Flags, int Width = 0) {
    HDC dc = GetDC(nullptr);
    TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.SetFont(C->Font());
    RECT r{0, 0, Width, 0};
    DrawTextA(canvas.Handle(), Text.c_str(), static_cast<int>(Text.size()), &r, Flags | DT_CALCRECT);
    canvas.SetHandle(nullptr);
    ReleaseDC(nullptr, dc);
    return TSize{r.right - r.left, r.bottom - r.top};
}

// The room a control gives its caption, or -1 when it sizes itself or does
// not cut its caption.
struct Room {
    int Width = -1;
    int Height = -1;
    UINT Flags = DT_SINGLELINE;
};

Room CaptionRoom(TControl* C) {
    Room room;
    if (auto* check = dynamic_cast<TCustomCheckBox*>(C)) {
        room.Width = check->ClientWidth() - 13 - 4;
    } else if (auto* radio = dynamic_cast<TRadioButton*>(C)) {
        room.Width = radio->ClientWidth() - 12 - 4;
    } else if (dynamic_cast<TButton*>(C) != nullptr) {
        // Inside the push button's 2-pixel frame.
        room.Width = C->ClientWidth() - 4;
    } else if (auto* speed = dynamic_cast<TSpeedButton*>(C)) {
        int glyph = speed->Glyph() != nullptr && speed->Glyph()->Width() > 0 ? speed->Glyph()->Width() / std::max(1, speed->NumGlyphs()) + 4 : 0;
        room.Width = C->Width() - 4 - glyph;
    } else if (auto* label = dynamic_cast<TCustomLabel*>(C)) {
        if (label->AutoSize() && !label->WordWrap()) return room;
        if (!label->ShowAccelChar()) room.Flags |= DT_NOPREFIX;
        room.Width = C->Width();
        if (label->WordWrap()) {
            room.Flags = (room.Flags & ~DT_SINGLELINE) | DT_WORDBREAK;
            room.Height = C->Height();
        }
    } else if (dynamic_cast<TCustomGroupBox*>(C) != nullptr) {
        // The caption starts 8 pixels in, over the frame.
        room.Width = C->Width() - 8 - 2;
    }
    return room;
}

class LayoutCheck {
public:
    explicit LayoutCheck(std::string Form) : FForm(std::move(Form)) {}

    void Walk(TControl* C) {
        CheckCaption(C);
        auto* parent = dynamic_cast<TWinControl*>(C);
        if (parent == nullptr) return;
        std::vector<TControl*> children;
        for (int i = 0; i < parent->ControlCount(); ++i) children.push_back(parent->Controls(i));
        // The pages of a page control share its client area.
        if (dynamic_cast<TPageControl*>(parent) == nullptr)
            for (size_t i = 0; i < children.size(); ++i)
                for (size_t j = i + 1; j < children.size(); ++j) CheckOverlap(children[i], children[j]);
        for (TControl* child : children) Walk(child);
    }

    const std::set<std::string>& Faults() const { return FFaults; }

private:
    // A hidden control that its parent aligns has no place of its own
    // until it is shown; a hidden one placed by hand shows where it is.
    static bool Placed(TControl* C) { return C->Visible() || C->Align() == alNone; }

    void CheckOverlap(TControl* A, TControl* B) {
        if (!Placed(A) || !Placed(B)) return;
        TRect a = A->BoundsRect(), b = B->BoundsRect();
        if (a.Width() <= 0 || a.Height() <= 0 || b.Width() <= 0 || b.Height() <= 0) return;
        const int w = std::min(a.right, b.right) - std::max(a.left, b.left);
        const int h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
        if (w <= 0 || h <= 0) return;
        if (Allowed(FForm, A->Name(), B->Name())) return;
        FFaults.insert(FForm + ": " + Path(A) + " " + Describe(a) + " overlaps " + B->Name() + " " + Describe(b));
    }

    void CheckCaption(TControl* C) {
        const std::string caption = C->Caption();
        if (caption.empty() || !Placed(C)) return;
        Room room = CaptionRoom(C);
        if (room.Width < 0) return;
        TSize need = Measure(C, caption, room.Flags, room.Width);
        if (need.cx > room.Width || (room.Height >= 0 && need.cy > room.Height))
            FFaults.insert(FForm + ": " + Path(C) + " \"" + caption + "\" needs " + std::to_string(need.cx) + " x " +
                           std::to_string(need.cy) + ", has " + std::to_string(room.Width) +
                           (room.Height >= 0 ? " x " + std::to_string(room.Height) : std::string()) + " (control " +
                           Describe(C->BoundsRect()) + ")");
    }

    static std::string Describe(const TRect& R) {
        return std::to_string(R.left) + "," + std::to_string(R.top) + " " + std::to_string(R.Width()) + "x" +
               std::to_string(R.Height());
    }

    std::string FForm;
    std::set<std::string> FFaults;
};

// Runs the queue as showing a form does, without painting: nothing here
// looks at pixels, and painting is most of the time a form takes.
void LayOut(TWinControl* C) {
    std::vector<TWinControl*> pending{C};
    while (!pending.empty()) {
        TWinControl* w = pending.back();
        pending.pop_back();
        if (w->HandleAllocated()) ValidateRect(w->Handle(), nullptr);
        for (int i = 0; i < w->ControlCount(); ++i)
            if (auto* child = dynamic_cast<TWinControl*>(w->Controls(i))) pending.push_back(child);
    }
    Application->ProcessMessages();
}

void PageControls(TControl* C, std::vector<TPageControl*>& Found) {
    if (auto* pages = dynamic_cast<TPageControl*>(C)) Found.push_back(pages);
    if (auto* parent = dynamic_cast<TWinControl*>(C))
        for (int i = 0; i < parent->ControlCount(); ++i) PageControls(parent->Controls(i), Found);
}

// Every gallery form, shown and laid out, then checked once per page of
// each of its page controls. A form's hidden option pages are checked with
// it (they keep their places while hidden), so an entry that only shows
// another such page is not built again.
std::set<std::string> CheckGallery() {
    std::set<std::string> faults;
    for (const mirvane::gallery::GalleryEntry& entry : mirvane::gallery::Forms()) {
        if (!entry.PageOf.empty()) {
            // Another page of a form checked whole under its own entry.
            const mirvane::gallery::GalleryEntry* base = mirvane::gallery::FindForm(entry.PageOf);
            if (base == nullptr || !base->PageOf.empty())
                faults.insert(entry.Name + ": shows a page of \"" + entry.PageOf + "\", which is no form's entry");
            continue;
        }
        TCustomForm* form = entry.Build(Application);
        if (form == nullptr) {
            faults.insert(entry.Name + ": the builder made no form");
            continue;
        }
        form->Show();
        LayOut(form);
        // What formshot does just before its picture (a class expanded,
        // class filtering on, a drag under way).
        if (entry.BeforePicture) {
            mirvane::PaintWindowNow(form->Handle());
            entry.BeforePicture(form);
            LayOut(form);
        }
        LayoutCheck check(entry.Name);
        check.Walk(form);
        std::vector<TPageControl*> pageControls;
        PageControls(form, pageControls);
        for (TPageControl* pages : pageControls) {
            const int shown = pages->ActivePageIndex();
            for (int p = 0; p < pages->PageCount(); ++p) {
                pages->SetActivePageIndex(p);
                LayOut(form);
                check.Walk(form);
            }
            pages->SetActivePageIndex(shown);
        }
        faults.insert(check.Faults().begin(), check.Faults().end());
        form->Free();
        Application->ProcessMessages();
    }
    return faults;
}

// The check itself on a small form: a cut check box caption and two edits
// on one place are found; a label that sizes itself, a hidden aligned panel
// and a check box wide enough are not.
TEST(FormLayout, TheCheckFindsACutCaptionAndOverlappingSiblings) {
    auto* form = new TForm(Application);
    form->SetName("Sample");
    form->SetBounds(0, 0, 300, 200);
    auto add = [form](auto* c, const char* Name, int Left, int Top, int Width, int Height) {
        c->SetName(Name);
        c->SetParent(form);
        c->SetBounds(Left, Top, Width, Height);
        return c;
    };
    add(new TCheckBox(form), "NarrowCHB", 8, 8, 60, 17)->SetCaption("&Whole words only");
    add(new TCheckBox(form), "WideCHB", 8, 30, 140, 17)->SetCaption("&Whole words only");
    add(new TEdit(form), "FirstE", 8, 60, 100, 21);
    add(new TEdit(form), "SecondE", 90, 70, 100, 21);
    add(new TLabel(form), "SizedL", 200, 8, 10, 13)->SetCaption("A label that sizes itself");
    auto* panel = add(new TPanel(form), "HiddenP", 0, 0, 300, 40);
    panel->SetAlign(alTop);
    panel->SetVisible(false);
    form->Show();
    LayOut(form);
    LayoutCheck check("sample");
    check.Walk(form);
    std::vector<std::string> faults(check.Faults().begin(), check.Faults().end());
    form->Free();
    ASSERT_EQ(faults.size(), 2u) << ::testing::PrintToString(faults);
    EXPECT_NE(faults[0].find("Sample.FirstE 8,60 100x20 overlaps SecondE"), std::string::npos) << faults[0];
    EXPECT_NE(faults[1].find("Sample.NarrowCHB \"&Whole words only\" needs"), std::string::npos) << faults[1];
}

TEST(FormLayout, EveryGalleryFormFitsItsCaptionsAndKeepsItsControlsApart) {
    mirvane::test::TestRegistry registry;
    ASSERT_GT(mirvane::gallery::Forms().size(), 50u);
    std::set<std::string> faults = CheckGallery();
    std::string report;
    for (const std::string& f : faults) report += f + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " layout faults:\n" << report;
}

}  // namespace
