// What the info popup and inheritance window tests stand the windows on: a
// manager's services over two hand-built models, a window that records
// the objects it is asked to select, and a thread that holds a model lock
// as a parse run does.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/model/ClassList.h"
#include "core/model/FilesList.h"
#include "views/CustomClassDetailsForm.h"
#include "views/ManagerServices.h"

namespace mirvane::test {

class FakeServices : public TManagerServices {
public:
    FakeServices() : FBefore(SetManagerServices(this)) {}
    ~FakeServices() override { SetManagerServices(FBefore); }
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

    TClasslist* GetClassList(bool IsProject) override { return IsProject ? &Project : &External; }
    TFilesList* GetFilesList(bool IsProject) override { return IsProject ? &ProjectFiles : &ExternalFiles; }
    TClasslist* GetClassListOf(TObject*) override { return nullptr; }
    void GotoSymbol(bool Implementation, TObject* Object) override { Gotos.push_back({Implementation, Object}); }
    void GotoFileLine(const std::string&, int) override {}
    void NotifyAllChanged(bool) override {}
    bool IsEditorIntegrationActive() override { return false; }
    bool HasEditWindowManager() override { return false; }
    TCustomDisplayFormList* FormList() override { return nullptr; }
    void ShowInfo(TObject*, TClasslist*, TCustomDisplayForm*, const TPoint&, TFilesList*) override {}
    void UpdateInfo(TObject*, TClasslist*, TCustomDisplayForm*, const TPoint&, TFilesList*) override {}
    void ShowInheritanceTree(const std::string&, TCustomDisplayForm*) override {}
    void UpdateInheritanceTree(const std::string&, TCustomDisplayForm*) override {}

    TClasslist Project;
    TClasslist External;
    TFilesList ProjectFiles;
    TFilesList ExternalFiles;
    std::vector<std::pair<bool, TObject*>> Gotos;

private:
    TManagerServices* FBefore;
};

// A browser stand-in: records what it is asked to select and runs OnSelect
// (what a real browser's selection change sets off).
class RecordingView : public TCustomRepresentationDisplayForm {
public:
    explicit RecordingView(TComponent* AOwner) : TCustomRepresentationDisplayForm(AOwner) {}
    void SelectObject(TRepObject* Object) override {
        Selected.push_back(Object);
        if (OnSelect) OnSelect(Object);
    }
    std::vector<TRepObject*> Selected;
    std::function<void(TRepObject*)> OnSelect;
};

// Holds a model's lock on a thread of its own, as a parse run does, until
// released or destroyed.
class LockHolder {
public:
    explicit LockHolder(TClasslist* List) : FList(List) {
        FThread = std::thread([this] {
            FList->Lock();
            std::unique_lock<std::mutex> guard(FMutex);
            FHeld = true;
            FChanged.notify_all();
            FChanged.wait(guard, [this] { return FRelease; });
            FList->Unlock();
        });
        std::unique_lock<std::mutex> guard(FMutex);
        FChanged.wait(guard, [this] { return FHeld; });
    }
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    void Release() {
        {
            std::lock_guard<std::mutex> guard(FMutex);
            FRelease = true;
        }
        FChanged.notify_all();
        if (FThread.joinable()) FThread.join();
    }

private:
    TClasslist* FList;
    std::thread FThread;
    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FHeld = false;
    bool FRelease = false;
};

}  // namespace mirvane::test
