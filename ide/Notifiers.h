// The IDE's notifications as the add-in hears them: one add-in notifier for
// the whole IDE, one module notifier on the project's module and one on
// every file open in the IDE. Each hands what it hears to the expert's
// project tracking (Expert.h).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolsapi/ToolsAPI.h"
#include "vcl/Classes.h"

class TClassBrowserExpert;

namespace mirvane::tracking {

// The one identity of a file name for tracking: the path on this system
// (drive letters mapped, either separator, "." and ".." resolved). Names are
// the same file only when their identities are equal byte for byte, so two
// files that differ only in letter case stay two files.
std::string FileKey(const std::string& FileName);
bool SameFile(const std::string& A, const std::string& B);

}  // namespace mirvane::tracking

class TAddInNotifier : public TIAddInNotifier {
public:
    explicit TAddInNotifier(TClassBrowserExpert* AExpert) : Expert(AExpert) {}
    void FileNotification(TFileNotification NotifyCode, const std::string& FileName, bool& Cancel) override;
    void EventNotification(TEventNotification NotifyCode, bool& Cancel) override;

    TClassBrowserExpert* Expert;
};

class TProjectNotifier : public TIModuleNotifier {
public:
    explicit TProjectNotifier(TClassBrowserExpert* AExpert) : Expert(AExpert) {}
    void Notify(TNotifyCode NotifyCode) override;
    void ComponentRenamed(void* ComponentHandle, const std::string& OldName, const std::string& NewName) override;

    TClassBrowserExpert* Expert;
};

class TCommonModuleNotifier;
using TModuleNotifierEvent = std::function<void(TCommonModuleNotifier* Notifier)>;

// The notifier of one open file. It lives from the file's opening until the
// IDE deletes the module (it releases itself then) or its list releases it.
class TCommonModuleNotifier : public TIModuleNotifier {
public:
    TCommonModuleNotifier(const std::string& AFileName, TModuleNotifierEvent AOnDestroy, TClassBrowserExpert* AExpert);
    ~TCommonModuleNotifier() override;
    void Notify(TNotifyCode NotifyCode) override;
    void ComponentRenamed(void* ComponentHandle, const std::string& OldName, const std::string& NewName) override;

    std::string FileName;
    TClassBrowserExpert* Expert;
    TIModuleInterface* Module = nullptr;  // one count held, or none
    TModuleNotifierEvent OnDestroy;

private:
    // Leaves the list and the module; once only.
    void Detach();
    // The rename check: the new name comes from the editor of this file.
    void CheckRename();
    // The file is the module's header (its auxiliary editor), not its source.
    bool FAuxiliary = false;
};

// The notifiers of the files open in the IDE; owns one count of each.
class TCommonModuleList : public TObject {
public:
    explicit TCommonModuleList(TClassBrowserExpert* AExpert);
    ~TCommonModuleList() override;
    TCommonModuleList(const TCommonModuleList&) = delete;
    TCommonModuleList& operator=(const TCommonModuleList&) = delete;

    TCommonModuleNotifier* AddFile(const std::string& FileName);
    void RemoveNotifier(TCommonModuleNotifier* Notifier);
    void Clear();

    // File names (sorted without case, duplicates kept), each with its
    // notifier as the object.
    std::unique_ptr<TStringList> Files;
    TClassBrowserExpert* Expert;
};
