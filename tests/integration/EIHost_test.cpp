// The editor integration on the simulated IDE's own edit windows: found,
// hooked, and seeing what is typed into the editor, one key swallowed.
#include <gtest/gtest.h>

#include <string>

#include "idehost/HostForms.h"
#include "idehost/IdeHost.h"
#include "integration/EIManager.h"
#include "support/HostFixture.h"
#include "vcl/SysUtils.h"

namespace {

using mirvane::test::HostFixture;

class KeyWatcher : public TEIMessageNotifier {
public:
    void BeforeEditorMessage(TObject*, const TMessage& Copy, TMessage& M) override {
        if (Copy.Msg == WM_KEYDOWN) ++KeyDowns;
        if (Copy.Msg != WM_CHAR) return;
        Before += static_cast<char>(Copy.WParam);
        if (static_cast<char>(Copy.WParam) == Swallow) M.Result = 1;
    }
    void AfterEditorMessage(TObject*, const TMessage& Copy, TMessage& M) override {
        if (Copy.Msg == WM_CHAR && M.Result == 1) Swallowed += static_cast<char>(Copy.WParam);
    }
    void EditWindowAttached(TEIManager*) override { ++Attached; }
    void EditWindowDetached(TEIManager*) override { ++Detached; }
    void IDEManagerDestroying(TIDEManager*) override { ++Destroying; }

    std::string Before;
    std::string Swallowed;
    char Swallow = '#';
    int KeyDowns = 0;
    int Attached = 0;
    int Detached = 0;
    int Destroying = 0;
};

TEST(EIHost, TheHostsEditWindowsAreHookedAndSeeWhatIsTyped) {
    KeyWatcher watcher;
    {
        HostFixture f;
        mirvane::idehost::TIdeHost& host = f.Host();
        ASSERT_TRUE(host.OpenProject(f.ProjectFile()));
        const std::string file = f.File("Commands.cpp");
        ASSERT_TRUE(host.OpenFile(file));
        ASSERT_GE(host.EditWindowCount(), 1);
        TEditWindow* window = host.EditWindow(0);

        TIDEManager* m = GetIDEManager("Mirvane Pro");
        m->AddNotifier(&watcher);
        TEIManager* e = m->FindEIManager(window);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->EditControl, window->EditControl());
        EXPECT_EQ(e->TabControl, window->TabControl());
        EXPECT_EQ(e->MessageView, window->MessageView());
        EXPECT_EQ(e->Statusbar, window->StatusBar());
        EXPECT_EQ(e->EditorLocalMenu, window->EditorLocalMenu());
        EXPECT_EQ(e->MsgViewPopupMenu, window->MsgViewPopupMenu());
        ASSERT_NE(e->EditWrapper, nullptr);
        EXPECT_TRUE(e->EditWrapper->Hooked());

        const std::string before = host.BufferText(file);
        ASSERT_TRUE(host.SetCursor(TEditPos{1, 1}));
        host.TypeText("a#b");
        EXPECT_EQ(watcher.Before, "a#b");
        EXPECT_EQ(watcher.Swallowed, "#");
        EXPECT_GE(watcher.KeyDowns, 3);
        EXPECT_EQ(host.BufferText(file), "ab" + before) << "the editor never saw the swallowed key";

        // A panel goes into the host's window.
        TForm* content = mirvane::Make<TForm>(Application);
        TEIPanel* panel = m->AttachComponent(e, content);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->Parent(), window);

        // A second edit window is attached when it becomes active.
        TEditWindow* second = host.NewEditWindow();
        second->TForm::Show();
        host.WaitIdle();
        EXPECT_NE(m->FindEIManager(second), nullptr);
        EXPECT_EQ(watcher.Attached, 1);
        content->Free();
        // At shutdown the host frees its edit windows, then the
        // application's components: the IDE manager goes last.
    }
    EXPECT_EQ(watcher.Detached, 2);
    EXPECT_EQ(watcher.Destroying, 1);
    EXPECT_EQ(FindIDEManager(), nullptr);
}

}  // namespace
