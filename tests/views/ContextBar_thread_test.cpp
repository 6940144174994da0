// The context bar in the simulated IDE with the add-in loaded: docked, its
// idle thread measuring while the cursor moves, then the IDE quits with the
// bar still docked. The bar ends and joins its thread before it is freed,
// so nothing of it runs on into freed memory or races its window.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/project/CurrentProjectSettings.h"
#include "core/project/MVSettings.h"
#include "ide/MVManager.h"
#include "support/AddInHost.h"
#include "views/ContextBar.h"
#include "vcl/Forms.h"

namespace {

class ContextBarThreadTest : public mirvane::test::AddInHostTest {};

TEST_F(ContextBarThreadTest, QuittingWithTheBarDockedWhileItsIdleThreadRunsIsClean) {
    StartAddIn(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(f->Host().OpenProject(f->ProjectFile()));
    ASSERT_TRUE(Wait());
    TCurrentProjectSettings* project = Settings->ProjectSettings.get();
    // Idle detection: the bar's thread measures how busy the IDE is.
    project->SynchronizeContextBarModeIdle = true;
    project->Placements->Find("ContextBar")->Docked = true;
    Manager->ShowContextBar(false, false);
    auto* bar = dynamic_cast<TContextBarDLG*>(Manager->FindForm(TWindowKind::ContextBar));
    ASSERT_TRUE(bar && bar->IsDocked() && bar->IdleThread);
    const std::string header = f->File("Shapes/Shapes.h");
    ASSERT_TRUE(f->Host().OpenFile(header));
    // The cursor walks the header while the thread and the bar's timer run.
    for (int line = 10; line < 40; ++line) {
        f->Host().Buffer(header)->SetCursorOffset(line * 20);
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    f.reset();
}

}  // namespace
