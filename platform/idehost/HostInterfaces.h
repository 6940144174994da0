// The Open Tools interfaces as the host implements them. Each refers to the
// host, its modules, buffers and menu items weakly: once the object behind
// it is gone it answers nil, False, empty or 0 until it is released.
#pragma once

#include <memory>

#include "toolsapi/ToolsAPI.h"

namespace mirvane::idehost {

class TIdeHost;
struct HostModule;
class EditBuffer;

class HostToolServices : public TIToolServices {
public:
    explicit HostToolServices(std::weak_ptr<TIdeHost*> Link) : FLink(std::move(Link)) {}

    std::string GetProjectName() override;
    bool EnumProjectUnits(TProjectEnumProc EnumProc, void* Param) override;
    TIModuleInterface* GetModuleInterface(const std::string& FileName) override;
    TIMainMenuIntf* GetMainMenu() override;
    bool AddNotifier(TIAddInNotifier* Notifier) override;
    bool RemoveNotifier(TIAddInNotifier* Notifier) override;
    void RaiseException(const std::string& Message) override;
    bool OpenFile(const std::string& FileName) override;
    bool ReloadFile(const std::string& FileName) override;
    bool IsFileOpen(const std::string& FileName) override;
    std::string GetCurrentFile() override;
    bool CreateModule(const std::string& ModuleName, TStream* Source, TStream* Form,
                      TCreateModuleFlags CreateFlags) override;

private:
    TIdeHost* Host() const;
    std::weak_ptr<TIdeHost*> FLink;
};

// An editor interface on a buffer (used by the module interface).
TIEditorInterface* MakeEditorInterface(std::weak_ptr<TIdeHost*> Link, const std::shared_ptr<EditBuffer>& Buffer);

}  // namespace mirvane::idehost
