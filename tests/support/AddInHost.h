// A test with the add-in loaded into the simulated IDE as the IDE loads an
// expert: the start-up about box answered, the parse entry replaceable (a
// latch can hold it), the host's report and the script's wait at hand.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ide/Expert.h"
#include "ide/MVManager.h"
#include "ide/MVManagerThread.h"
#include "idehost/HostScript.h"
#include "support/HostFixture.h"
#include "support/Latch.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

namespace mirvane::test {

class AddInHostTest : public ::testing::Test {
protected:
    // TraceRuns: the host reports each parse run the add-in starts.
    void StartAddIn(bool TraceRuns) {
        previousEntry = mirvane::runs::SetRunParseEntry(nullptr);
        mirvane::AddModalAnswer("About Mirvane", [](TCustomForm* Form) { Form->SetModalResult(mrOk); });
        idehost::HostOptions options;
        options.TraceRuns = TraceRuns;
        f = std::make_unique<HostFixture>(false, options);
        f->AddExpert("Mirvane", HostFixture::TestLibrary("mirvol"));
        f->Start();
        ASSERT_NE(Expert, nullptr) << Reports();
        ASSERT_NE(Manager, nullptr);
    }
    void TearDown() override {
        if (latch) latch->Release();
        f.reset();
        mirvane::runs::SetRunParseEntry(previousEntry);
        mirvane::ClearModalAnswers();
    }
    std::string Reports() const {
        std::string s;
        for (const std::string& m : f->Host().Messages()) s += m + "\n";
        return s;
    }
    // The host script's wait: until no run is left.
    bool Wait() {
        std::vector<idehost::ScriptCommand> commands;
        std::string error;
        EXPECT_TRUE(idehost::ParseScript("wait\n", commands, error)) << error;
        idehost::ScriptRunner runner(f->Host(), "");
        runner.SetRunWatchdog(60);
        bool ok = runner.Run(commands, error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }

    mirvane::runs::TRunParseEntry previousEntry;
    std::unique_ptr<HostFixture> f;
    std::unique_ptr<Latch> latch;
};

}  // namespace mirvane::test
