/*
 * Exercises the fake IDE's reference counting, notifications and position conversion through the
 * interfaces an add-in would use. The fixture owns one FakeToolServices, from which tests get
 * modules, then editors, then readers, writers and views. A tracker watches these interfaces and
 * checks at teardown that they were released. Closing a file or releasing the IDE while interfaces
 * are still held is a tested case: they must stay callable and answer with empty results.
 */
#include "support/FakeToolServices.h"

#include <gtest/gtest.h>

#include "support/InterfaceTracker.h"
#include "support/TempDir.h"

using mirvane::InterfacePtr;
using mirvane::test::FakeToolServices;
using mirvane::test::InterfaceTracker;
using mirvane::test::TempDir;

namespace {

// A file notifier as add-ins write them: on "module deleted" it detaches
// from its module and releases itself, inside the notification.
class SelfReleasingNotifier : public TIModuleNotifier {
public:
    // Holds its own reference on the module, because the destructor still calls it after the test
    // has let go.
    SelfReleasingNotifier(TIModuleInterface* Module, std::vector<std::string>& Log)
        : FModule(Module), FLog(Log) {
        FModule->AddRef();
        FModule->AddNotifier(this);
    }
    ~SelfReleasingNotifier() override {
        FLog.push_back("destroyed");
        // Detach comes before Release, since that Release may drop the last reference to the
        // module.
        FModule->RemoveNotifier(this);
        FModule->Release();
    }
    void Notify(TNotifyCode NotifyCode) override {
        FLog.push_back("notify " + std::to_string(NotifyCode));
        // Gives up the reference from construction. The object must survive this call, as the next
        // line still reads a member; that works because the notifying side holds a reference until
        // Notify returns.
        if (NotifyCode == ncModuleDeleted) Release();
        FLog.push_back("after release");
    }
    void ComponentRenamed(void*, const std::string&, const std::string&) override {}

private:
    TIModuleInterface* FModule;
    std::vector<std::string>& FLog;
};

class Listener : public TIAddInNotifier {
public:
    void FileNotification(TFileNotification Code, const std::string& FileName, bool&) override {
        Events.push_back(std::to_string(Code) + " " + FileName);
    }
    void EventNotification(TEventNotification, bool&) override {}
    std::vector<std::string> Events;
};

class FakeIde : public ::testing::Test {
protected:
    void SetUp() override {
        ide = new FakeToolServices;
        // The fixture keeps the IDE itself alive during a test, so it must not count as
        // unreleased.
        tracker.Ignore(ide);
    }
    void TearDown() override {
        // The pointer is null when a test has already released the IDE. The release comes before
        // the tracker's check, so whatever the IDE holds is let go first.
        if (ide) ide->Release();
        tracker.ExpectClean();
    }
    InterfaceTracker tracker;
    TempDir dir;
    FakeToolServices* ide = nullptr;
};

TEST_F(FakeIde, ANotifierMayReleaseItselfInsideItsNotification) {
    std::string file = dir.write("Unit1.cpp", "x");
    ASSERT_TRUE(ide->OpenFile(file));
    std::vector<std::string> log;
    {
        InterfacePtr<TIModuleInterface> module(ide->GetModuleInterface(file));
        // No pointer is kept: the notifier owns itself and ends its life in Notify. The scope
        // drops the test's module reference before the file is closed.
        new SelfReleasingNotifier(module.get(), log);
    }
    ASSERT_TRUE(ide->CloseFile(file));
    // The order is the point: "destroyed" comes after "after release", so the notifier was not
    // deleted while its own method was running.
    EXPECT_EQ(log, (std::vector<std::string>{"notify 0", "after release", "destroyed"}));
    EXPECT_FALSE(ide->IsFileOpen(file));
}

TEST_F(FakeIde, InterfacesReleasedLateAnswerNothing) {
    std::string file = dir.write("Unit1.cpp", "abc");
    ASSERT_TRUE(ide->OpenFile(file));
    InterfacePtr<TIModuleInterface> module(ide->GetModuleInterface(file));
    InterfacePtr<TIEditorInterface> editor(module->GetEditorInterface());
    InterfacePtr<TIEditReader> reader(editor->CreateReader());
    InterfacePtr<TIEditWriter> writer(editor->CreateUndoableWriter());
    InterfacePtr<TIEditView> view(editor->GetView(0));
    ASSERT_TRUE(reader && writer && view);
    // The first writer is still held, so a second request gives null.
    EXPECT_FALSE(editor->CreateUndoableWriter());  // one writer at a time

    ASSERT_TRUE(ide->CloseFile(file));
    ide->Release();  // the IDE shuts down before the add-in lets go
    // Cleared so that TearDown does not release the IDE a second time.
    ide = nullptr;

    char buffer[4];
    EXPECT_EQ(reader->GetText(0, buffer, 4), 0);
    EXPECT_FALSE(writer->CopyTo(1));
    EXPECT_FALSE(writer->Insert("x"));
    EXPECT_EQ(editor->GetViewCount(), 0);
    EXPECT_FALSE(editor->GetView(0));
    EXPECT_FALSE(module->GetEditorInterface());
    EXPECT_FALSE(module->ShowSource());
    // A view cannot report failure here, so it answers with a default position.
    EXPECT_EQ(view->GetPos(0), TEditPos{});
}

TEST_F(FakeIde, AddInNotifiersHearOpenAndClose) {
    std::string file = dir.write("Unit1.cpp", "");
    InterfacePtr<Listener> listener(new Listener);
    ASSERT_TRUE(ide->AddNotifier(listener.get()));
    ide->OpenFile(file);
    ide->CloseFile(file);
    ASSERT_TRUE(ide->RemoveNotifier(listener.get()));
    ide->OpenFile(file);
    // Code 1 is the open and 2 the close. The second open adds nothing, because the listener was
    // removed before it.
    EXPECT_EQ(listener->Events, (std::vector<std::string>{"1 " + file, "2 " + file}));
}

TEST_F(FakeIde, ViewsConvertEditPositionsOverTabs) {
    std::string file = dir.write("Unit1.cpp", "a\tb\r\n\tc");
    ASSERT_TRUE(ide->OpenFile(file));
    InterfacePtr<TIModuleInterface> module(ide->GetModuleInterface(file));
    InterfacePtr<TIEditorInterface> editor(module->GetEditorInterface());
    InterfacePtr<TIEditView> view(editor->GetView(0));
    struct Case {
        TEditPos Edit;
        int16_t Index;
        int32_t Offset;
    };
    // "a" at column 1, the tab covers 2..8, "b" at 9; past the end, one
    // column per character.
    for (Case c : {Case{{1, 1}, 0, 0}, Case{{2, 1}, 1, 1}, Case{{8, 1}, 1, 1}, Case{{9, 1}, 2, 2},
                   Case{{11, 1}, 4, 3}, Case{{9, 2}, 1, 6}, Case{{10, 2}, 2, 7}}) {
        TEditPos edit = c.Edit;
        TCharPos chars;
        // True converts from edit position to character position; false, used below, goes the
        // other way.
        view->ConvertPos(true, edit, chars);
        EXPECT_EQ(chars.CharIndex, c.Index) << c.Edit.Col << "," << c.Edit.Line;
        EXPECT_EQ(chars.Line, c.Edit.Line);
        EXPECT_EQ(view->CharPosToPos(chars), c.Offset) << c.Edit.Col << "," << c.Edit.Line;
    }
    TEditPos back;
    TCharPos chars{2, 1};
    view->ConvertPos(false, back, chars);
    // Index 2 is "b", which the tab pushes to column 9.
    EXPECT_EQ(back, (TEditPos{9, 1}));
}

TEST_F(FakeIde, TheTrackerSeesAnInterfaceThatWasNotReleased) {
    std::string file = dir.write("Unit1.cpp", "");
    ASSERT_TRUE(ide->OpenFile(file));
    // A raw pointer is used on purpose, so that the reference stays open until the explicit
    // Release. Without that call the teardown check would fail too.
    TIModuleInterface* module = ide->GetModuleInterface(file);
    ASSERT_EQ(tracker.Unreleased().size(), 1u);
    module->Release();
    EXPECT_TRUE(tracker.Unreleased().empty());
}

}  // namespace
