/*
 * Turns fifteen filter entries, five visibilities for each of three member kinds, into nine
 * toggles and carries changes back to the filter. A click only alters button state; OnFilterChange
 * compares it with the filter and starts a timer or just enables the menu command, and ApplyFilter
 * later writes the buttons to the filter under locks on both models. Toolbars sharing one filter
 * are brought into line through a common list before the class views are refreshed. Docking is
 * asked of the browser, which calls back DockInto or FloatFrom, while placement and modes are kept
 * in Settings if it exists.
 */
#include "views/TFilterToolbar.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "controls/HelpCalls.h"
#include "controls/ImageStrips.h"
#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/MethodDescription.h"
#include "core/model/ModelNames.h"
#include "core/project/ClassMemberFilter.h"
#include "core/project/MVSettings.h"
#include "vcl/Registry.h"
#include "views/CustomClassDetailsForm.h"
#include "views/ManagerServices.h"
#include "views/MenuItems.h"
#include "win/Resources.h"

using namespace mirvane::filterbar;

namespace {

// Every open toolbar: an applied change shows in all of them.
std::vector<TFilterToolbar*>& OpenToolbars() {
    // Built on first use. The pointers are not owned: the constructor adds its toolbar and
    // BeforeDestruction takes it out, so a toolbar being destroyed is not reached from another
    // one's ApplyFilter.
    static std::vector<TFilterToolbar*> toolbars;
    return toolbars;
}

// One row per button. The pointer to member lets a single loop create each button and still fill
// the named field that belongs to it.
struct ButtonSpec {
    TSpeedButton* TFilterToolbar::*Field;
    const char* Name;
    int Left;
    const char* Hint;
    int Kind;
    int Visibility;  // private and protected alone; public stands for 0, 3, 4
};

// Buttons are 20 wide and touch within a kind, with a gap of 4 between kinds: the third ends at 42
// + 20 = 62 and the fourth starts at 66. The last ends at 190, inside the client width of 193.
constexpr ButtonSpec kButtons[] = {
    {&TFilterToolbar::FilterPubFieldSBTN, "FilterPubFieldSBTN", 2, "Public Fields", 0, 0},
    {&TFilterToolbar::FilterPrivFieldSBTN, "FilterPrivFieldSBTN", 22, "Private Fields", 0, 1},
    {&TFilterToolbar::FilterProtFieldSBTN, "FilterProtFieldSBTN", 42, "Protected Fields", 0, 2},
    {&TFilterToolbar::FilterPubMethodSBTN, "FilterPubMethodSBTN", 66, "Public Methods", 1, 0},
    {&TFilterToolbar::FilterPrivMethodSBTN, "FilterPrivMethodSBTN", 86, "Private Methods", 1, 1},
    {&TFilterToolbar::FilterProtMethodSBTN, "FilterProtMethodSBTN", 106, "Protected Methods", 1, 2},
    {&TFilterToolbar::FilterPubPropertySBTN, "FilterPubPropertySBTN", 130, "Public Properties", 2, 0},
    {&TFilterToolbar::FilterPrivPropertySBTN, "FilterPrivPropertySBTN", 150, "Private Properties", 2, 1},
    {&TFilterToolbar::FilterProtPropertySBTN, "FilterProtPropertySBTN", 170, "Protected Properties", 2, 2},
};

// The glyph is the class view's image of such a member.
int GlyphIndex(int Kind, int Visibility) {
    // A temporary description with just the kind and visibility set is put through the image
    // functions, so the toolbar holds no image numbers of its own.
    auto vis = static_cast<uint8_t>(Visibility);
    if (Kind == TClassMemberFilter::mfMethod) {
        TMethodDescription method(nullptr, lgPascal);
        method.Visibility = vis;
        return GetMethodImageIndex(&method);
    }
    TFieldDescription field(nullptr, lgPascal);
    field.Visibility = vis;
    field.IsProperty = Kind == TClassMemberFilter::mfProperty ? 1 : 0;
    return GetFieldImageIndex(&field);
}

}  // namespace

// Creates the controls and loads them from the filter but shows nothing. ShowFor has to follow: it
// attaches the browser, places the window and passes on a filter change found here.
TFilterToolbar::TFilterToolbar(TComponent* AOwner, TClassMemberFilter* AFilter, TResync AResync)
    : TForm(AOwner), FFilter(AFilter), FResync(std::move(AResync)) {
    // Each browser may have one, so the toolbar has no component name.
    SetCaption("Mirvane Filter");
    SetBorderStyle(bsToolWindow);
    SetBorderIcons(TBorderIcons{biSystemMenu});
    SetClientWidth(193);
    SetClientHeight(25);
    SetKeyPreview(true);
    SetShowHint(true);

    TImageList glyphs(nullptr);
    mirvane::LoadImageStrip(&glyphs, "MIRVANE_RESID_CLASSVIEW");
    int group = 0;
    for (const ButtonSpec& spec : kButtons) {
        auto* button = new TSpeedButton(this);
        button->SetName(spec.Name);
        button->SetParent(this);
        button->SetBounds(spec.Left, 2, 20, 20);
        button->SetHint(spec.Hint);
        // A group of its own with all up allowed: an independent toggle.
        button->SetGroupIndex(++group);
        button->SetAllowAllUp(true);
        int glyph = GlyphIndex(spec.Kind, spec.Visibility);
        // An index outside the strip leaves the button without a glyph; its hint and function
        // stay.
        if (glyph >= 0 && glyph < glyphs.Count()) {
            TBitmap bitmap;
            glyphs.GetBitmap(glyph, &bitmap);
            button->SetGlyph(&bitmap);
        }
        button->OnClick = [this](TObject* Sender) { OnFilterChange(Sender); };
        this->*spec.Field = button;
        // The public button fills three cells, so the public fields button is in Buttons[0][0],
        // [0][3] and [0][4]. After the loop all fifteen cells are set, which LoadButtons,
        // StoreButtons and ButtonsDiffer rely on, as they don't test for null.
        if (spec.Visibility == vsPublic) {
            for (int v : {vsPublic, vsPublished, vsAutomated}) Buttons[spec.Kind][v] = button;
        } else {
            Buttons[spec.Kind][spec.Visibility] = button;
        }
    }

    DockBevel = new TBevel(this);
    DockBevel->SetName("DockBevel");
    DockBevel->SetParent(this);
    DockBevel->SetShape(bsLeftLine);
    // Lies just past the floating client width of 193, so it takes no room until DockInto widens
    // the toolbar to 196.
    DockBevel->SetBounds(194, 0, 2, 25);
    DockBevel->SetVisible(false);

    StartTimer = new TTimer(this);
    StartTimer->SetName("StartTimer");
    // Off until a click needs it. ApplyFilter switches it off again on entry, so each start gives
    // one run unless the models are busy.
    StartTimer->SetEnabled(false);
    StartTimer->SetInterval(kApplyDelayMs);
    StartTimer->OnTimer = [this](TObject*) { ApplyFilter(); };

    PopupMenu = new TPopupMenu(this);
    PopupMenu->SetName("PopupMenu");
    AutomaticPM = mirvane::views::AddMenuItem(PopupMenu, "AutomaticPM", "&Automatic update");
    ManualPM = mirvane::views::AddMenuItem(PopupMenu, "ManualPM", "&Manual update");
    for (TMenuItem* radio : {AutomaticPM, ManualPM}) {
        radio->SetRadioItem(true);
        radio->OnClick = [this](TObject*) { ToggleUpdateMode(); };
    }
    ApplychangesPM = mirvane::views::AddMenuItem(PopupMenu, "ApplychangesPM", "Apply &Filter!");
    ApplychangesPM->OnClick = [this](TObject*) {
        StartTimer->SetEnabled(false);
        ApplyFilter();
    };
    mirvane::views::AddMenuItem(PopupMenu, nullptr, "-");
    dockPM = mirvane::views::AddMenuItem(PopupMenu, "dockPM", "&Dock!");
    dockPM->OnClick = [this](TObject*) {
        if (!FBrowser) return;
        // The stored flag decides the direction. DockInto and FloatFrom update it, so the handler
        // does not change it itself.
        if (Settings && Settings->FilterDocked) {
            FBrowser->ToolBarFloated(this, false);
        } else {
            // The floating position must be stored before docking, because DockInto moves the
            // toolbar to 0, 0 and SavePlacement skips the position once docked.
            SavePlacement();
            FBrowser->ToolBarDocked(this);
        }
    };
    ontopPM = mirvane::views::AddMenuItem(PopupMenu, "ontopPM", "&Keep on top");
    ontopPM->OnClick = [this](TObject*) { SetOnTop(!(Settings && Settings->FilterOntop)); };
    ClosePM = mirvane::views::AddMenuItem(PopupMenu, "ClosePM", "&Close");
    ClosePM->OnClick = [this](TObject*) { Close(); };
    SetPopupMenu(PopupMenu);

    OpenToolbars().push_back(this);
    if (Settings) Settings->FilterToolbarVisible = true;
    ApplychangesPM->SetEnabled(false);
    // Kept for ShowFor, since there is no browser yet to refresh. Without it the change would be
    // lost: by then the entries agree and a second load reports nothing.
    FLoadChanged = LoadButtons();
}

TFilterToolbar::~TFilterToolbar() = default;

// Leaves the shared list and stops the timer first, so neither another toolbar nor a late tick
// reaches this one while it is being taken down.
void TFilterToolbar::BeforeDestruction() {
    auto& open = OpenToolbars();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    StartTimer->SetEnabled(false);
    if (FBrowser) {
        TCustomDisplayForm* browser = FBrowser;
        // Cleared before the browser is called, so nothing that runs during ToolBarClosed finds
        // the link still set.
        FBrowser = nullptr;
        browser->RemoveFreeNotification(this);
        // Docked, the toolbar goes with its browser's dock panel, when only
        // the control part of the browser is left: it forgets it anyway.
        if (!(browser->ComponentState() & csDestroying)) browser->ToolBarClosed(this);
    }
    // FDocked is still true after closing from the dock, so only the saved flag is written then
    // and the last floating position survives.
    SavePlacement();
    TForm::BeforeDestruction();
}

// Drops the link when the browser is freed first. ShowFor asks for this notice, and without it
// FBrowser would dangle.
void TFilterToolbar::Notification(TComponent* AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FBrowser) FBrowser = nullptr;
}

// May be called again, also with another browser: the free notification moves along with the link.
// LoadButtons stands first in the test for a change so that it runs even when FLoadChanged is
// already set.
void TFilterToolbar::ShowFor(TCustomDisplayForm* ABrowser) {
    if (FBrowser != ABrowser) {
        if (FBrowser) FBrowser->RemoveFreeNotification(this);
        FBrowser = ABrowser;
        if (FBrowser) FBrowser->FreeNotification(this);
    }
    // A filter whose public entries disagreed changes here: the views follow.
    bool changed = LoadButtons() || FLoadChanged;
    FLoadChanged = false;
    if (changed) Resync();
    // Placed before Show so that the window does not appear at one spot and then jump to another.
    // This step may also dock it.
    RestorePlacement();
    Show();
    auto* dockable = dynamic_cast<TDockableDisplayForm*>(FBrowser);
    if (dockable && dockable->IsDocked() && Settings && Settings->FilterDocked) SetVisible(true);
    if (Settings) Settings->FilterToolbarVisible = true;
}

// The public entry of each kind is the reference. If public is shown and published hidden, the
// kind counts as changed and the caller has to refresh the views. Without a filter nothing is
// loaded and the answer is false.
bool TFilterToolbar::LoadButtons() {
    if (!FFilter) return false;
    bool changed = false;
    for (int k = 0; k < 3; ++k) {
        bool pub = FFilter->IsShown(k, vsPublic);
        if (FFilter->IsShown(k, vsPublished) != pub || FFilter->IsShown(k, vsAutomated) != pub) {
            FFilter->SetShown(k, vsPublic, pub);
            changed = true;
        }
    }
    // A public button is set three times here, for 0, 3 and 4, and the last write would win; that
    // is why the entries are brought into agreement before this loop.
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 5; ++v) Buttons[k][v]->SetDown(FFilter->IsShown(k, v));
    return changed;
}

// Writes all fifteen entries, so releasing the public methods button hides public, published and
// automated methods together.
void TFilterToolbar::StoreButtons() {
    if (!FFilter) return;
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 5; ++v) FFilter->SetShown(k, v, Buttons[k][v]->Down());
}

// Compares with the filter instead of noting clicks, so a button pressed and released again counts
// as no change. Without a filter the answer is false, which also keeps ApplyFilter from writing.
bool TFilterToolbar::ButtonsDiffer() const {
    if (!FFilter) return false;
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 5; ++v)
            if (Buttons[k][v]->Down() != FFilter->IsShown(k, v)) return true;
    return false;
}

void TFilterToolbar::OnFilterChange(TObject* Sender) {
    if (!dynamic_cast<TSpeedButton*>(Sender)) return;
    // Restarting it makes the filter apply one period after the last click.
    StartTimer->SetEnabled(false);
    // With clicks at 0 and 600 ms the filter applies at about 1600 ms. If the second click undoes
    // the first, the timer stays off and nothing is applied.
    if (ButtonsDiffer()) {
        ApplychangesPM->SetEnabled(true);
        // In manual mode the change just waits, with the menu command enabled. Without Settings
        // the automatic mode holds.
        if (!Settings || Settings->FilterUpdateAutomatic) StartTimer->SetEnabled(true);
    } else {
        ApplychangesPM->SetEnabled(false);
    }
}

void TFilterToolbar::ApplyFilter() {
    StartTimer->SetEnabled(false);
    if (ButtonsDiffer()) {
        TManagerServices* services = ManagerServices();
        // Optional because a model may be absent, and then needs no lock. Locks that were taken
        // last to the end of this block, so they cover both the filter change and the refresh.
        std::optional<TModelTryLock> project, external;
        if (services && services->GetClassList(true)) project.emplace(services->GetClassList(true));
        if (services && services->GetClassList(false)) external.emplace(services->GetClassList(false));
        if ((project && !*project) || (external && !*external)) {
            // A run is filling a model: the trees re-sync one period later.
            ApplychangesPM->SetEnabled(true);
            // Restarted in manual mode too: the user has already asked for the change, so it is
            // tried again until both locks are free. The buttons keep the wanted state meanwhile.
            StartTimer->SetEnabled(true);
            return;
        }
        StoreButtons();
        // Only the filter that belongs to Settings is written to the registry; a toolbar over
        // another filter changes it in memory alone.
        if (FFilter == (Settings ? Settings->MemberFilter.get() : nullptr)) {
            TRegIniFile reg(SettingsRegistryKey);
            FFilter->SaveToRegistry(&reg);
        }
        for (TFilterToolbar* other : OpenToolbars()) {
            if (other == this || other->FFilter != FFilter) continue;
            // Clicks still waiting in the other toolbar are given up: its timer stops and its
            // buttons take the filter just stored.
            other->StartTimer->SetEnabled(false);
            other->LoadButtons();
            other->ApplychangesPM->SetEnabled(false);
        }
        Resync();
    }
    // Also reached when nothing differed, for example after the last click restored the old state.
    ApplychangesPM->SetEnabled(false);
}

// A function given to the constructor replaces the whole default refresh; the two are not
// combined.
void TFilterToolbar::Resync() {
    if (FResync) {
        FResync();
        return;
    }
    TManagerServices* services = ManagerServices();
    if (!services) return;
    std::vector<TCustomRepresentationDisplayForm*> views = OpenClassViews();
    std::vector<TCustomDisplayForm*> forms(views.begin(), views.end());
    // The browser need not be among the open class views. It is added only if missing, so that it
    // is not refreshed twice.
    if (FBrowser && std::find(forms.begin(), forms.end(), FBrowser) == forms.end()) forms.push_back(FBrowser);
    for (TCustomDisplayForm* form : forms) {
        form->ClassListChanged(services->GetClassList(true), "");
        form->ClassListChanged(services->GetClassList(false), "");
    }
}

// Records that a placement exists even while docked, but takes the coordinates only when floating,
// as docked ones are relative to the panel.
void TFilterToolbar::SavePlacement() {
    if (!Settings) return;
    Settings->FilterStatesaved = true;
    if (!IsDocked()) {
        Settings->FilterLeft = Left();
        Settings->FilterTop = Top();
    }
}

void TFilterToolbar::RestorePlacement() {
    bool automatic = !Settings || Settings->FilterUpdateAutomatic;
    if (Settings && Settings->FilterStatesaved) {
        SetLeft(Settings->FilterLeft);
        SetTop(Settings->FilterTop);
    } else {
        // Centred when nothing was saved: on a screen 1920 wide, a toolbar 200 wide gets a left
        // edge of 860.
        SetLeft((Screen->Width() - Width()) / 2);
        SetTop((Screen->Height() - Height()) / 2);
    }
    AutomaticPM->SetChecked(automatic);
    ManualPM->SetChecked(!automatic);
    SetOnTop(!Settings || Settings->FilterOntop);
    // Comes last because docking replaces the position set above. The floating position stays in
    // Settings for FloatFrom.
    if (Settings && Settings->FilterDocked && FBrowser) FBrowser->ToolBarDocked(this);
}

// Keeps the stored setting, the menu check and the window style in step; changing one of them
// elsewhere would let them drift apart.
void TFilterToolbar::SetOnTop(bool Value) {
    if (Settings) Settings->FilterOntop = Value;
    ontopPM->SetChecked(Value);
    SetFormStyle(Value ? fsStayOnTop : fsNormal);
}

void TFilterToolbar::ToggleUpdateMode() {
    AutomaticPM->SetChecked(!AutomaticPM->Checked());
    // Derived from the automatic item, so exactly one of the two is checked. A timer already
    // running is left to finish.
    ManualPM->SetChecked(!AutomaticPM->Checked());
    if (Settings) Settings->FilterUpdateAutomatic = AutomaticPM->Checked();
}

// Called by the browser with its dock panel. A null panel leaves the toolbar floating and the
// settings unchanged.
void TFilterToolbar::DockInto(TWinControl* DockPanel) {
    if (!DockPanel) return;
    if (Settings) Settings->FilterDocked = true;
    FDocked = true;
    DockPanel->SetHeight(ClientHeight());
    SetParent(DockPanel);
    SetBorderStyle(bsNone);
    SetLeft(0);
    SetTop(0);
    DockBevel->SetVisible(true);
    // 194 + 2 = 196, so that the dividing line at the right edge is visible. The menu item below
    // then offers the way back.
    SetClientWidth(DockBevel->Left() + DockBevel->Width());
    dockPM->SetCaption(mirvane::LoadStr(SFloat));
}

// Undoes DockInto. When closing, only the panel height, visibility and parent change, so
// FilterDocked and FDocked stay set for the next toolbar and for SavePlacement.
void TFilterToolbar::FloatFrom(TWinControl* DockPanel, bool Closing) {
    if (DockPanel) DockPanel->SetHeight(5);
    if (!Closing && Settings) Settings->FilterDocked = false;
    Hide();
    SetParent(nullptr);
    // Floated for a close it stays docked: its stored position is kept.
    if (Closing) return;
    FDocked = false;
    SetBorderStyle(bsToolWindow);
    if (Settings) {
        SetLeft(Settings->FilterLeft);
        SetTop(Settings->FilterTop);
    }
    DockBevel->SetVisible(false);
    // 194 - 1 = 193, the width given in the constructor, which puts the line out of sight again.
    SetClientWidth(DockBevel->Left() - 1);
    dockPM->SetCaption(mirvane::LoadStr(SDock));
    Show();
}

void TFilterToolbar::KeyDown(WORD& Key, TShiftState Shift) {
    if (Key == VK_F1) {
        // Cleared so that the key counts as handled. The form sees it before the focused control
        // because key preview is on.
        Key = 0;
        ShowHelpContext(kHelpContext);
        return;
    }
    TForm::KeyDown(Key, Shift);
}

void TFilterToolbar::DoClose(TCloseAction& Action) {
    TForm::DoClose(Action);
    // Docked stays set, so the next toolbar opens docked.
    if (IsDocked() && FBrowser) FBrowser->ToolBarFloated(this, true);
    if (Settings) Settings->FilterToolbarVisible = false;
    // Closing destroys the toolbar, and BeforeDestruction then tells the browser, so pointers to
    // it must not be used after a close.
    Action = caFree;
}
