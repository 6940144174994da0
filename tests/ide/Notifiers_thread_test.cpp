// The add-in's notifiers under the thread checker: the project is closed
// from inside a module notification while a parse run is going, with files
// open (each with its own notifier), and the IDE then quits. The library is
// loaded as the IDE loads it (an "Experts" value).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/HostFixture.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/Threads.h"
#include "win/Kernel.h"
#include "win/SyncQueue.h"

namespace mirvane::test {
namespace {

constexpr int kUnits = 80;

std::string WriteProject(const HostFixture& F) {
    const std::string folder = F.Dir().file("Many");
    std::filesystem::create_directories(folder);
    std::string source = "#include <vcl.h>\r\n";
    for (int i = 0; i < kUnits; ++i) {
        const std::string n = std::to_string(i);
        std::ofstream(folder + "/M" + n + ".h", std::ios::binary)
            << "class TM" << n << " { public: void Go(int X); int F; };\r\n";
        std::ofstream(folder + "/M" + n + ".cpp", std::ios::binary)
            << "#include \"M" << n << ".h\"\r\nvoid TM" << n << "::Go(int X) { F = X; }\r\n";
        source += "USEUNIT(\"M" + n + ".cpp\");\r\n";
    }
    std::ofstream(folder + "/Many.cpp", std::ios::binary) << source;
    std::ofstream(folder + "/Many.bpr", std::ios::binary) << "PROJECT = Many.exe\r\n";
    return folder + "/Many.bpr";
}

// Closes the project when it hears the save it is told of.
class TClosingNotifier : public TIModuleNotifier {
public:
    TClosingNotifier(idehost::TIdeHost* AHost, TNotifyCode ACode) : Host(AHost), Code(ACode) {}
    void Notify(TNotifyCode NotifyCode) override {
        if (NotifyCode != Code || Done) return;
        Done = true;
        Host->CloseProject();
    }
    void ComponentRenamed(void*, const std::string&, const std::string&) override {}
    idehost::TIdeHost* Host;
    TNotifyCode Code;
    bool Done = false;
};

class NotifiersThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        mirvane::AddModalAnswer("About Mirvane", [](TCustomForm* Form) { Form->SetModalResult(mrOk); });
        f = std::make_unique<HostFixture>(false, idehost::HostOptions{});
        f->AddExpert("Mirvane", HostFixture::TestLibrary("mirvol"));
        f->Start();
        ASSERT_EQ(f->Host().ExpertCount(), 1);
    }
    void TearDown() override {
        f.reset();
        mirvane::ClearModalAnswers();
    }
    std::unique_ptr<HostFixture> f;
};

TEST_F(NotifiersThreadTest, ClosingTheProjectInsideANotificationMidRunThenQuittingIsClean) {
    const std::string project = WriteProject(*f);
    ASSERT_TRUE(f->Host().OpenProject(project));
    const std::string folder = f->Dir().file("Many");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(f->Host().OpenFile(folder + "/M" + std::to_string(i) + ".cpp"));
    ASSERT_GT(mirvane::LiveThreadCount(), 0) << "the first run has already ended";
    // A unit's save: the add-in hears it first, then this notifier closes
    // the project inside the same dispatch.
    auto* closer = new TClosingNotifier(&f->Host(), ncAfterSave);
    {
        InterfacePtr<TIModuleInterface> module(f->Host().ToolServices()->GetModuleInterface(folder + "/M1.cpp"));
        ASSERT_TRUE(module);
        ASSERT_TRUE(module->AddNotifier(closer));
    }
    ASSERT_TRUE(f->Host().SaveFile(folder + "/M1.cpp"));
    EXPECT_TRUE(closer->Done);
    EXPECT_TRUE(f->Host().ProjectName().empty());
    TInterface::Free(closer);
    // The next ticks see no project; the project opens again and the IDE
    // quits while it parses.
    for (int i = 0; i < 5; ++i) Application->ProcessMessages();
    ASSERT_TRUE(f->Host().OpenProject(project));
    f->Shutdown();
    EXPECT_TRUE(mirvane::WaitForLiveThreads(30000));
    EXPECT_EQ(mirvane::PendingSynchronizeCount(), 0);
}

}  // namespace
}  // namespace mirvane::test
