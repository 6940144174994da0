// The display forms: every window that shows the class model derives from
// one of the three bases here, through whose virtual operations the
// manager tells all open windows what happened to the models and the
// project; TCustomDisplayFormList is the list it broadcasts through.
//
// TCustomDisplayForm keeps its placement record in step with showing,
// hiding, moving and resizing; TCustomRepresentationDisplayForm holds a
// view slot of the representation manager; TDockableDisplayForm can sit
// docked in a TEIPanel of an edit window and shows a dock button in its
// floating caption.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "integration/EIPanel.h"
#include "vcl/Forms.h"

class TClasslist;
class TFilesList;
class TRepObject;
class TWindowPlacementSettings;
class TCustomDisplayForm;

using TDisplayFormNotify = std::function<void(TCustomDisplayForm* Form)>;

class TCustomDisplayForm : public TForm {
public:
    explicit TCustomDisplayForm(TComponent* AOwner);
    ~TCustomDisplayForm() override;

    // Takes the placement record from the complete window.
    void AfterConstruction() override;
    // DestroyNotify first, then the form's own destruction.
    void BeforeDestruction() override;

    virtual TWindowPlacementSettings* GetPlacementSettings();
    virtual void ToolBarDocked(TCustomForm* ToolBar);
    virtual void ToolBarFloated(TCustomForm* ToolBar, bool KeepHidden);
    virtual void ToolBarClosed(TCustomForm* ToolBar);
    virtual void ParseProgress(TClasslist* ClassList, std::string ProjectName, int32_t Current, int32_t Total);
    virtual void ClassListCleared(TClasslist* ClassList);
    virtual void FilesListCleared(TFilesList* FilesList);
    virtual void ClassListChanged(TClasslist* ClassList, std::string FileName);
    virtual void FilesListChanged(TFilesList* FilesList, std::string FileName);
    virtual void ClassesRemoved(TClasslist* ClassList, std::string FileName);
    virtual void FilesRemoved(TFilesList* FilesList);
    virtual void ClassesModified(TClasslist* ClassList, std::string FileName);
    virtual void FilesModified(TFilesList* FilesList, std::string FileName);
    virtual void BeginUpdate(TClasslist* ClassList);
    virtual void EndUpdate(TClasslist* ClassList);
    virtual void ProjectChanged();
    virtual bool IsActiveWindow();
    virtual void ShowHelp();

    void SuspendPlacement() { FPlacementSuspended = true; }
    void ResumePlacement() { FPlacementSuspended = false; }
    bool PlacementSuspended() const { return FPlacementSuspended; }
    TWindowPlacementSettings* PlacementSettings() const { return FPlacementSettings; }
    // The record applies itself (when present and tracking is on).
    void ApplyPlacement();

    // Set and cleared by TCustomDisplayFormList.
    TDisplayFormNotify DestroyNotify;

protected:
    void DoShow() override;
    void DoHide() override;
    void Resize() override;
    void WndProc(TMessage& Message) override;
    bool Tracking() const { return FPlacementSettings != nullptr && !FPlacementSuspended; }
    void CapturePlacement();

private:
    class TDisplayFormPlacement;
    TWindowPlacementSettings* FPlacementSettings = nullptr;  // not owned
    bool FPlacementSuspended = false;
    std::unique_ptr<TDisplayFormPlacement> FPlacement;
};

class TCustomRepresentationDisplayForm : public TCustomDisplayForm {
public:
    explicit TCustomRepresentationDisplayForm(TComponent* AOwner) : TCustomDisplayForm(AOwner) {}

    // The slot is taken once the window is complete and given back first.
    void AfterConstruction() override;
    void BeforeDestruction() override;

    virtual void SelectObject(TRepObject* ModelObject);

    int32_t RepresentationSlot() const { return FRepresentationSlot; }

private:
    int32_t FRepresentationSlot = 0;
};

class TDockableDisplayForm : public TCustomRepresentationDisplayForm {
public:
    explicit TDockableDisplayForm(TComponent* AOwner) : TCustomRepresentationDisplayForm(AOwner) {}

    // A docked form lets go of its panel's button event and of the editor
    // integration before it goes.
    void BeforeDestruction() override;

    virtual void DockButtonClick();
    virtual bool CanDock();
    virtual void PanelButtonClick(TEIPanel* Panel, TTitleBarButtonID Button, bool& Cancel);
    virtual TWinControl* GetFocusControl();
    virtual void PreparePanel(TEIPanel* Panel);
    virtual void DockStateChanged(bool SettingsChanged);
    virtual void AfterDock();

    // Docked: focus anywhere inside this form; failures answer false.
    bool IsActiveWindow() override;

    bool IsDocked() const { return FPanel != nullptr; }
    void DockInto(TEIPanel* Panel);
    TEIPanel* Panel() const { return FPanel; }
    int32_t DockButtonState() const { return FDockButtonState; }
    // Window coordinates (origin at the window's outer top-left corner).
    const TRect& DockButtonRect() const { return FDockButtonRect; }

protected:
    void WndProc(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    bool OnDockButton(LPARAM ScreenPoint) const;
    void InvalidateDockButton();
    void PaintDockButton();

    TEIPanel* FPanel = nullptr;
    int32_t FDockButtonState = 0;
    TRect FDockButtonRect;
};

// Brings a display form to the front and focuses it, docked or floating.
void ActivateDisplayForm(TCustomDisplayForm* Form);

// The open display forms. Broadcasts go from the newest form to the first;
// the list owns no form.
class TCustomDisplayFormList : public TObject {
public:
    TCustomDisplayFormList() = default;
    ~TCustomDisplayFormList() override;
    TCustomDisplayFormList(const TCustomDisplayFormList&) = delete;
    TCustomDisplayFormList& operator=(const TCustomDisplayFormList&) = delete;

    void Add(TCustomDisplayForm* Form);
    void Remove(TCustomDisplayForm* Form);
    int Count() const { return static_cast<int>(FForms.size()); }
    TCustomDisplayForm* Forms(int Index) const { return FForms.at(static_cast<size_t>(Index)); }
    bool Freeing() const { return FFreeing; }
    void FreeAll();
    void ApplyPlacements();

    void ParseProgress(TClasslist* ClassList, const std::string& ProjectName, int32_t Current, int32_t Total);
    void ClassListCleared(TClasslist* ClassList);
    void FilesListCleared(TFilesList* FilesList);
    void ClassListChanged(TClasslist* ClassList, const std::string& FileName);
    void FilesListChanged(TFilesList* FilesList, const std::string& FileName);
    void ClassesRemoved(TClasslist* ClassList, const std::string& FileName);
    void FilesRemoved(TFilesList* FilesList);
    void ClassesModified(TClasslist* ClassList, const std::string& FileName);
    void FilesModified(TFilesList* FilesList, const std::string& FileName);
    void BeginUpdate(TClasslist* ClassList);
    void EndUpdate(TClasslist* ClassList);
    void ProjectChanged();
    void DockStateChanged(bool SettingsChanged);

private:
    void FormDestroying(TCustomDisplayForm* Form);
    // Newest first; a handler that frees forms shortens the walk.
    void Broadcast(const std::function<void(TCustomDisplayForm*)>& Call);

    std::vector<TCustomDisplayForm*> FForms;  // nil while FreeAll frees it
    bool FFreeing = false;
};
