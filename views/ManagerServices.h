// What the browser windows ask of the add-in's manager, which lives above
// them: the models by side, navigation, the info and inheritance windows,
// docking, and the list of open windows. The manager installs itself.
#pragma once

#include <string>

class TClasslist;
class TFilesList;
class TObject;
class TCustomDisplayForm;
class TCustomDisplayFormList;
class TDockableDisplayForm;
struct TPoint;

class TManagerServices {
public:
    virtual ~TManagerServices() = default;
    virtual TClasslist* GetClassList(bool IsProject) = 0;
    virtual TFilesList* GetFilesList(bool IsProject) = 0;
    virtual TClasslist* GetClassListOf(TObject* Object) = 0;
    virtual void GotoSymbol(bool Implementation, TObject* Object) = 0;
    virtual void GotoFileLine(const std::string& FileName, int Line) = 0;
    virtual void NotifyAllChanged(bool IsProject) = 0;
    virtual bool IsEditorIntegrationActive() = 0;
    virtual bool HasEditWindowManager() = 0;
    virtual TCustomDisplayFormList* FormList() = 0;
    // The single-purpose windows that follow a browser's selection.
    virtual void UpdateInheritanceTree(const std::string& ClassName, TClasslist* ClassList) = 0;
    virtual void ShowInfo(TObject* Object, const TPoint& Point) = 0;
    virtual void UpdateInfo(TObject* Object, const TPoint& Point) = 0;
    // Docking the class view: the docked form is freed here, so a form
    // calls these only from a posted message of its own.
    virtual void CloseDockedForm(TDockableDisplayForm* Form) = 0;
    virtual void ShowClassView(bool NewWindow, bool Force) = 0;
    virtual void RedockClassView() = 0;
};

// What the manager asks of the single-purpose windows it opens.
class TClassDescription;
class TInheritanceTreeWindow {
public:
    virtual ~TInheritanceTreeWindow() = default;
    virtual void ShowClassTree(const std::string& ClassName, TClasslist* ClassList, bool Activate) = 0;
};
class TMethodViewerWindow {
public:
    virtual ~TMethodViewerWindow() = default;
    virtual std::string ShownClassName() const = 0;
    virtual void ShowClassMethods(TClassDescription* Class, TClasslist* ClassList) = 0;
};
class TInfoWindow {
public:
    virtual ~TInfoWindow() = default;
    virtual void ShowInfoFor(TObject* Object, const TPoint& Point) = 0;
};
class THelpExportWindow {
public:
    virtual ~THelpExportWindow() = default;
    virtual void StartExport() = 0;
};

// The installed manager, or nil.
TManagerServices* ManagerServices();
// Answers the services installed before.
TManagerServices* SetManagerServices(TManagerServices* Services);
