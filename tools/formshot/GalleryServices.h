// The manager's services as formshot's windows need them: two small models
// and their file lists, which a window's entry fills; every command does
// nothing (formshot only draws).
#pragma once

#include <string>

#include "core/model/ClassList.h"
#include "core/model/FilesList.h"
#include "views/ManagerServices.h"

namespace mirvane::gallery {

class TGalleryServices : public TManagerServices {
public:
    // Integration: whether the editor integration (docking) is on.
    explicit TGalleryServices(bool Integration = false) : FIntegration(Integration) {}
    TClasslist* GetClassList(bool IsProject) override { return IsProject ? &Project : &External; }
    TFilesList* GetFilesList(bool IsProject) override { return IsProject ? &ProjectFiles : &ExternalFiles; }
    TClasslist* GetClassListOf(TObject*) override { return &Project; }
    void GotoSymbol(bool, TObject*) override {}
    void GotoSource(bool, TObject*) override {}
    void GotoFileLine(const std::string&, int) override {}
    void NotifyAllChanged(bool) override {}
    bool IsEditorIntegrationActive() override { return FIntegration; }
    bool HasEditWindowManager() override { return FIntegration; }
    TCustomDisplayFormList* FormList() override { return nullptr; }
    void ShowInfo(TObject*, TClasslist*, TCustomDisplayForm*, const TPoint&, TFilesList*) override {}
    void UpdateInfo(TObject*, TClasslist*, TCustomDisplayForm*, const TPoint&, TFilesList*) override {}
    void ShowInheritanceTree(const std::string&, TCustomDisplayForm*) override {}
    void UpdateInheritanceTree(const std::string&, TCustomDisplayForm*) override {}

    TClasslist Project;
    TClasslist External;
    TFilesList ProjectFiles;
    TFilesList ExternalFiles;

private:
    bool FIntegration;
};

}  // namespace mirvane::gallery
