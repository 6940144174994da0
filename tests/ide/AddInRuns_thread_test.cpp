// The add-in library loaded into the simulated IDE under the thread
// checker: a project big enough that its first parse run is still going
// when the project is saved (a second run) and when the IDE quits. The
// quit must neither hang nor leave a run on freed models, and a project
// closed mid-run and opened again is parsed whole. The library is loaded
// as the IDE loads it (an "Experts" value); the program links the same
// library, so the test sees the add-in's manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/model/ClassList.h"
#include "ide/MVManager.h"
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
    ASSERT_TRUE(mirvane::WaitForLiveThreads(60000));
    while (CheckSynchronize()) {
    }
    // The run of the reopened project went through to its end: every class
    // of every unit is in the project's model, none twice.
    ASSERT_NE(Manager, nullptr);
    TClasslist* model = Manager->ProjectModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->Count(), 2 * kUnits);
    int missing = 0;
    for (int i = 0; i < kUnits; ++i)
        for (const char* half : {"A", "B"}) missing += model->FindClass("TU" + std::to_string(i) + half) == nullptr;
    EXPECT_EQ(missing, 0);
    f->Shutdown();
    EXPECT_TRUE(mirvane::WaitForLiveThreads(30000));
}

}  // namespace
}  // namespace mirvane::test
