// What the tests of the manager's browser windows share: the simulated IDE
// with the example project, the settings with that project open, a manager
// (the windows reach it through ManagerServices), every message dialog
// answered and recorded, and a stand-in for a parse run that holds a model.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/model/ClassList.h"
#include "core/project/MVSettings.h"
#include "ide/MVManager.h"
#include "integration/EIManager.h"
#include "support/Gui.h"
#include "support/HostFixture.h"
#include "vcl/Dialogs.h"

namespace mirvane::test {

class ManagerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<TMVSettings>("C:\\Builder\\bin\\bcb.exe");
        Settings = settings.get();
        Settings->ProjectSettings->SetProjectFile(f.ProjectFile());
        mirvane::AddModalAnswer("", [this](TCustomForm* Form) {
            if (auto* m = mirvane::AsMessageForm(Form)) messages.push_back(m->Message());
            Form->SetModalResult(mrOk);
        });
        manager = std::make_unique<TMVManager>();
    }
    void TearDown() override {
        manager.reset();
        delete FindIDEManager();
        mirvane::ClearModalAnswers();
        Pump();
        Settings = nullptr;
    }
    // The line of the cursor in the file on view, -1 without one.
    int CursorLine() {
        auto buffer = f.Host().Buffer(f.Host().FileOnView());
        return buffer ? buffer->Cursor().Line : -1;
    }

    HostFixture f;
    std::unique_ptr<TMVSettings> settings;
    std::unique_ptr<TMVManager> manager;
    std::vector<std::string> messages;
};

// Holds a model's lock on a thread of its own, as a background parse run
// does, until Release or the end of the scope.
class RunHoldingModel {
public:
    explicit RunHoldingModel(TClasslist* Model)
        : FThread([this, Model] {
              TModelLock lock(Model);
              FLocked = true;
              while (!FRelease) std::this_thread::yield();
          }) {
        while (!FLocked) std::this_thread::yield();
    }
    ~RunHoldingModel() { Release(); }
    RunHoldingModel(const RunHoldingModel&) = delete;
    RunHoldingModel& operator=(const RunHoldingModel&) = delete;
    void Release() {
        FRelease = true;
        if (FThread.joinable()) FThread.join();
    }

private:
    std::atomic<bool> FLocked{false};
    std::atomic<bool> FRelease{false};
    std::thread FThread;
};

}  // namespace mirvane::test
