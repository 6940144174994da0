/*
 * Runs the start of the editor integration against a fake manager that records the calls it gets,
 * with the registry and the settings supplied by the fixture. StartEditorIntegration reads the
 * global Settings and may ask about CodeRush; if it goes ahead, it ties the manager to the shared
 * TIDEManager through a notifier. From then on, edit windows opening and closing come back as
 * recorded calls. The tests also take the two sides apart in either order, since each holds a link
 * to the other.
 */
#include "integration/MVEIINotifier.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/project/MVSettings.h"
#include "support/Gui.h"
#include "support/TestRegistry.h"
#include "tests/integration/EditWindowFixture.h"
#include "vcl/Registry.h"

using eifixture::TEditWindow;
using mirvane::test::TestRegistry;

namespace {

// The manager as far as the editor integration reaches it.
class FakeManager : public TMVEIIClient {
public:
    // The argument is recorded with the name, so one comparison checks the calls, their values and
    // their order.
    void RestoreWindows(bool Redock) override { Calls.push_back(Redock ? "RestoreWindows(True)" : "RestoreWindows(False)"); }
    void NotifyDockStateChanged(bool Value) override {
        Calls.push_back(Value ? "NotifyDockStateChanged(True)" : "NotifyDockStateChanged(False)");
    }
    std::vector<std::string> Calls;
};

// The package file is the name of the registry value, not its data. A failed ASSERT_TRUE leaves
// only this helper; the calling test goes on.
void WritePackages(const std::vector<std::string>& Names) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey("Software\\Borland\\Delphi\\3.0\\Known Packages", true));
    for (const std::string& n : Names) reg.WriteString(n, "Some package");
}

class MVEIINotifierTest : public ::testing::Test {
protected:
    // Settings is a plain pointer to the object the fixture owns, so TearDown clears it before the
    // object is freed.
    void SetUp() override {
        settings = std::make_unique<TMVSettings>("C:\\Builder\\bin\\bcb.exe");
        Settings = settings.get();
    }
    // The manager goes first, while the TIDEManager its notifier is registered with still exists.
    // Deleting the result of FindIDEManager is harmless when it is null, as after the tests that
    // never start or that delete it themselves.
    void TearDown() override {
        manager.reset();
        delete FindIDEManager();
        Settings = nullptr;
        settings.reset();
        mirvane::ResetApplication();
    }

    TestRegistry registry;
    std::unique_ptr<TMVSettings> settings;
    std::unique_ptr<FakeManager> manager = std::make_unique<FakeManager>();
};

TEST_F(MVEIINotifierTest, CodeRushIsFoundByThePackageFileNameInAnyCase) {
    EXPECT_FALSE(IsCodeRushInstalled());  // no key at all
    struct Case {
        const char* name;
        bool found;
    };
    // Only the part after the last slash or backslash counts, and it must match whole:
    // "C:\CODERUSH3.DPL\other.dpl" has the file name other.dpl and is not a match, nor is a name
    // with ".bak" behind it.
    const Case cases[] = {
        {"C:\\Delphi 3\\Bin\\coderush3.dpl", true},
        {"CODERUSH3.DPL", true},
        {"D:/Packages/CodeRush3.Dpl", true},
        {"C:\\Delphi 3\\Bin\\coderush3.dpl.bak", false},
        {"C:\\Delphi 3\\Bin\\coderush.dpl", false},
        {"C:\\CODERUSH3.DPL\\other.dpl", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        // Values would pile up from case to case; without this, the first match would make every
        // later case come out true.
        reg.DeleteKey("Software\\Borland\\Delphi\\3.0\\Known Packages");
        WritePackages({"C:\\Delphi 3\\Bin\\vcl30.dpl", c.name});
        EXPECT_EQ(IsCodeRushInstalled(), c.found);
    }
}

TEST_F(MVEIINotifierTest, StartingJoinsTheSharedManagerOnce) {
    StartEditorIntegration(*manager);
    TIDEManager* m = FindIDEManager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(manager->IDEManager, m);
    ASSERT_NE(manager->Notifier, nullptr);
    EXPECT_EQ(manager->Notifier->Manager, manager.get());
    ASSERT_EQ(m->Notifiers->Count(), 1);
    EXPECT_EQ(m->Notifiers->Items(0), manager->Notifier.get());
    ASSERT_EQ(m->Clients->Count(), 1);
    EXPECT_EQ(m->Clients->Strings(0), EditorIntegrationClientName());
    // rfind with position 0 can match only at the start, so this is a prefix test and the name may
    // go on after "Mirvane Pro".
    EXPECT_EQ(EditorIntegrationClientName().rfind("Mirvane Pro", 0), 0u);
    TMVEIINotifier* first = manager->Notifier.get();
    // A second start keeps the same notifier object and adds no entry to the list, so events are
    // not delivered twice.
    StartEditorIntegration(*manager);
    EXPECT_EQ(manager->Notifier.get(), first);
    EXPECT_EQ(m->Notifiers->Count(), 1);
    // The client that goes takes its notifier along.
    manager.reset();
    EXPECT_EQ(m->Notifiers->Count(), 0);
}

TEST_F(MVEIINotifierTest, NothingStartsWhileTheOptionIsOff) {
    settings->UseEditorIntegration = false;
    StartEditorIntegration(*manager);
    EXPECT_EQ(FindIDEManager(), nullptr);
    EXPECT_EQ(manager->IDEManager, nullptr);
    EXPECT_EQ(manager->Notifier, nullptr);
}

// No comes first and leaves the option on, so that pass creates a TIDEManager and has to remove it
// again; otherwise the Yes pass would find it and fail.
TEST_F(MVEIINotifierTest, CodeRushAsksFirstAndYesSwitchesTheIntegrationOff) {
    WritePackages({"C:\\Delphi 3\\Bin\\CodeRush3.dpl"});
    for (TMsgDlgBtn answer : {mbNo, mbYes}) {
        SCOPED_TRACE(answer);
        mirvane::test::SeenDialog seen;
        mirvane::test::Answers answers;
        // The answer is set up before the start because the question is asked inside that call.
        answers.Message(answer, &seen);
        settings->UseEditorIntegration = true;
        StartEditorIntegration(*manager);
        EXPECT_EQ(seen.DlgType, mtWarning);
        EXPECT_EQ(seen.Buttons, (std::vector<std::string>{"&Yes", "&No"}));
        EXPECT_EQ(seen.Message,
                  "Mirvane has detected that Code Rush is installed on your system. \r\n"
                  "Because Mirvane's editor integration may conflict with Code Rush it's recommended not to use "
                  "the editor integration features of Mirvane If you like to use Mirvane's editor integration "
                  "it's recommended to uninstall Code Rush first.\r\r"
                  "Do you want to disable Mirvane's editor integration?");
        if (answer == mbNo) {
            EXPECT_TRUE(settings->UseEditorIntegration);
            EXPECT_NE(manager->IDEManager, nullptr);
            // The old fake is destroyed by this assignment, before the TIDEManager it is
            // registered with is deleted.
            manager = std::make_unique<FakeManager>();
            delete FindIDEManager();
        } else {
            EXPECT_FALSE(settings->UseEditorIntegration);
            EXPECT_EQ(manager->IDEManager, nullptr);
            EXPECT_EQ(FindIDEManager(), nullptr);
        }
    }
}

TEST_F(MVEIINotifierTest, EditWindowsComingAndGoingReachTheManager) {
    StartEditorIntegration(*manager);
    auto* w = mirvane::Make<TEditWindow>(Application, eifixture::Parts());
    w->Show();
    Application->ProcessMessages();
    EXPECT_EQ(std::exchange(manager->Calls, {}),
              (std::vector<std::string>{"RestoreWindows(True)", "NotifyDockStateChanged(False)"}));
    // No messages are processed after this, so the notification has to arrive while the window is
    // being freed. Closing brings no RestoreWindows call, unlike opening.
    w->Free();
    EXPECT_EQ(std::exchange(manager->Calls, {}), std::vector<std::string>{"NotifyDockStateChanged(False)"});
}

// Here the TIDEManager goes first: the manager's pointer must be cleared while its notifier stays,
// so that destroying the manager later finds nothing to unregister from.
TEST_F(MVEIINotifierTest, TheManagerForgetsAnIDEManagerThatGoes) {
    StartEditorIntegration(*manager);
    delete FindIDEManager();
    EXPECT_EQ(manager->IDEManager, nullptr);
    EXPECT_NE(manager->Notifier, nullptr);
    manager.reset();  // must not reach the freed object
}

}  // namespace
