// The filter toolbar: nine toggle buttons over the member filter (fields,
// methods and properties by visibility) of one class browser. It floats as
// a tool window or sits in the browser's dock panel; a change applies one
// timer period after the last click (automatic mode) or on "Apply
// Filter!", and never while a parse run holds a model: then it waits for
// the next period.
//
// The browser owns the docking: its ToolBarDocked, ToolBarFloated and
// ToolBarClosed call DockInto, FloatFrom and forget the toolbar.
#pragma once

#include <array>
#include <functional>

#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

class TClassMemberFilter;
class TCustomDisplayForm;

namespace mirvane::filterbar {
inline constexpr int kHelpContext = 800;
inline constexpr UINT kApplyDelayMs = 1000;
enum : unsigned { SDock = 65277, SFloat = 65278 };
}  // namespace mirvane::filterbar

class TFilterToolbar : public TForm {
public:
    // Re-synchronises the class views with the changed filter. Empty: every
    // open class view and the toolbar's own browser hear ClassListChanged
    // for both models.
    using TResync = std::function<void()>;

    TFilterToolbar(TComponent* AOwner, TClassMemberFilter* AFilter, TResync AResync = nullptr);
    ~TFilterToolbar() override;
    void BeforeDestruction() override;

    void ShowFor(TCustomDisplayForm* ABrowser);
    // Buttons from the filter; the three entries of a public button are
    // made to agree first (from the public one). True when that changed
    // the filter.
    bool LoadButtons();
    void StoreButtons();
    bool ButtonsDiffer() const;
    void ApplyFilter();
    void OnFilterChange(TObject* Sender);
    void SavePlacement();
    void RestorePlacement();

    // The docking protocol, as the browser carries it out.
    void DockInto(TWinControl* DockPanel);
    void FloatFrom(TWinControl* DockPanel, bool Closing);
    bool IsDocked() const { return FDocked; }
    TCustomDisplayForm* Browser() const { return FBrowser; }
    TClassMemberFilter* Filter() const { return FFilter; }

    TSpeedButton* FilterPubFieldSBTN;
    TSpeedButton* FilterPrivFieldSBTN;
    TSpeedButton* FilterProtFieldSBTN;
    TSpeedButton* FilterPubMethodSBTN;
    TSpeedButton* FilterPrivMethodSBTN;
    TSpeedButton* FilterProtMethodSBTN;
    TSpeedButton* FilterPubPropertySBTN;
    TSpeedButton* FilterPrivPropertySBTN;
    TSpeedButton* FilterProtPropertySBTN;
    // By member kind and visibility.
    std::array<std::array<TSpeedButton*, 5>, 3> Buttons{};
    TBevel* DockBevel;
    TTimer* StartTimer;
    TPopupMenu* PopupMenu;
    TMenuItem* AutomaticPM;
    TMenuItem* ManualPM;
    TMenuItem* ApplychangesPM;
    TMenuItem* dockPM;
    TMenuItem* ontopPM;
    TMenuItem* ClosePM;

protected:
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void DoClose(TCloseAction& Action) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void Resync();
    void SetOnTop(bool Value);
    void ToggleUpdateMode();

    TClassMemberFilter* FFilter;  // not owned: the settings'
    TResync FResync;
    TCustomDisplayForm* FBrowser = nullptr;
    bool FDocked = false;
    // The filter changed when the buttons were first loaded.
    bool FLoadChanged = false;
};
