// The add-in library loaded into the simulated IDE under the thread
// checker: a project big enough that its first parse run is still going
// when the project is saved (a second run) and when the IDE quits. The
// quit must neither hang nor leave a run on freed models. The library is
// loaded as the IDE loads it (an "Experts" value), so this program does
// not link it.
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

constexpr int kUnits = 120;

// A project of its own beside the example: many units, each with a header.
std::string WriteBigProject(const HostFixture& F) {
    const std::string folder = F.Dir().file("Big");
    std::filesystem::create_directories(folder);
    std::string source = "#include <vcl.h>\r\n";
    for (int i = 0; i < kUnits; ++i) {
        const std::string n = std::to_string(i);
        std::ofstream(folder + "/U" + n + ".h", std::ios::binary)
            << "class TU" << n << "A { public: void M(int X); int F; };\r\nclass TU" << n << "B : public TU" << n
            << "A { public: void N(); };\r\n";
        std::ofstream(folder + "/U" + n + ".cpp", std::ios::binary)
            << "#include \"U" << n << ".h\"\r\nvoid TU" << n << "A::M(int X) { F = X; }\r\n";
        source += "USEUNIT(\"U" + n + ".cpp\");\r\n";
    }
    std::ofstream(folder + "/Big.cpp", std::ios::binary) << source;
    std::ofstream(folder + "/Big.bpr", std::ios::binary) << "PROJECT = Big.exe\r\n";
    return folder + "/Big.bpr";
}

class AddInRunsThreadTest : public ::testing::Test {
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

TEST_F(AddInRunsThreadTest, SavingAndQuittingMidRunEndEveryRun) {
    ASSERT_TRUE(f->Host().OpenProject(WriteBigProject(*f)));
    ASSERT_GT(mirvane::LiveThreadCount(), 0) << "the first run has already ended";
    ASSERT_TRUE(f->Host().SaveProject());
    f->Shutdown();
    EXPECT_TRUE(mirvane::WaitForLiveThreads(30000));
    EXPECT_EQ(mirvane::PendingSynchronizeCount(), 0);
}

TEST_F(AddInRunsThreadTest, ClosingMidRunThenReopeningParsesAgain) {
    const std::string project = WriteBigProject(*f);
    ASSERT_TRUE(f->Host().OpenProject(project));
    ASSERT_TRUE(f->Host().CloseProject());
    ASSERT_TRUE(f->Host().OpenProject(project));
    EXPECT_TRUE(mirvane::WaitForLiveThreads(60000));
    while (CheckSynchronize()) {
    }
    f->Shutdown();
    EXPECT_TRUE(mirvane::WaitForLiveThreads(30000));
}

}  // namespace
}  // namespace mirvane::test
