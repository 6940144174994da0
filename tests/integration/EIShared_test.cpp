// Two add-ins in one process, each with its own copy of the editor
// integration: the add-in library's and that of a second library loaded
// here with dlopen. They find each other's objects by class name and work
// on the same ones, whichever of them comes first or goes last.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "integration/EIManager.h"
#include "support/Gui.h"
#include "tests/integration/EditWindowFixture.h"

using eifixture::TEditWindow;

namespace {

// The second add-in. Loaded once and never unloaded: objects its code made
// (and their vtables) may outlive a test.
struct Client {
    // The pointers stay null when the library or a symbol can't be found, which is why TearDown
    // tests leave before calling it.
    void* (*join)(const char*) = nullptr;
    void (*leave)() = nullptr;
    void (*swallow)(char) = nullptr;
    // Each read is expected to hand over only what was logged since the last one: after "aq" has
    // been read, typing b must yield "before b;after b 0;" alone.
    const char* (*log)() = nullptr;
    void* (*find)() = nullptr;
    void* (*findFunction)() = nullptr;
    int (*windowCount)() = nullptr;
    const char* (*clients)() = nullptr;
    void* (*attach)(void*, void*) = nullptr;
    std::string error;

    // F is deduced from the field passed in, so the cast takes its signature from the declaration
    // above. Missing names are added up in error instead of stopping at the first, so one run
    // lists them all.
    template <typename F>
    void Bind(void* lib, F& f, const char* name) {
        f = reinterpret_cast<F>(dlsym(lib, name));
        if (f == nullptr) error += std::string(name) + " missing; ";
    }
};

// The static local runs the loading once per process; a failure is kept in error and reported by
// SetUp of each test.
const Client& TheClient() {
    static Client c = [] {
        Client r;
        std::string path = std::string(MIRVANE_TEST_BIN) + "/libeiclient.so";
        // RTLD_LOCAL keeps the library's symbols from serving later loads, so its copy is reached
        // through dlsym. RTLD_NOW makes an unresolved function fail here rather than at its first
        // call.
        void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr) {
            r.error = dlerror();
            return r;
        }
        r.Bind(lib, r.join, "eiclient_join");
        r.Bind(lib, r.leave, "eiclient_leave");
        r.Bind(lib, r.swallow, "eiclient_swallow");
        r.Bind(lib, r.log, "eiclient_log");
        r.Bind(lib, r.find, "eiclient_find");
        r.Bind(lib, r.findFunction, "eiclient_find_function");
        r.Bind(lib, r.windowCount, "eiclient_window_count");
        r.Bind(lib, r.clients, "eiclient_clients");
        r.Bind(lib, r.attach, "eiclient_attach");
        return r;
    }();
    return c;
}

class Recorder : public TEIMessageNotifier {
public:
    void BeforeEditorMessage(TObject*, const TMessage& Copy, TMessage&) override {
        if (Copy.Msg == WM_CHAR) Log += std::string("before ") + static_cast<char>(Copy.WParam) + ";";
    }
    // The character comes from Copy but the result from M, the live message, so a swallowed q
    // shows up as "after q 1".
    void AfterEditorMessage(TObject*, const TMessage& Copy, TMessage& M) override {
        if (Copy.Msg == WM_CHAR)
            Log += std::string("after ") + static_cast<char>(Copy.WParam) + " " + std::to_string(M.Result) + ";";
    }
    void IDEManagerDestroying(TIDEManager*) override { Log += "destroying;"; }
    void EditWindowAttached(TEIManager* E) override { Log += "attached " + E->EditWindow->Caption() + ";"; }
    // Reading empties the log, so every check covers only what happened since the one before.
    std::string Take() { return std::exchange(Log, {}); }
    std::string Log;
};

class EISharedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TheClient().error, "");
        window = mirvane::Make<TEditWindow>(Application, eifixture::Parts());
        window->SetCaption("Unit1.cpp");
    }
    // Runs even when SetUp failed or the test has already left or deleted the manager. The second
    // library leaves and mine is taken off the list before the manager is deleted, so no
    // "destroying;" goes to either; the application is reset last.
    void TearDown() override {
        if (const Client& c = TheClient(); c.leave != nullptr) c.leave();
        if (TIDEManager* m = FindIDEManager()) {
            m->RemoveNotifier(&mine);
            delete m;
        }
        mirvane::ResetApplication();
    }
    void Type(const std::string& Text) {
        window->Show();
        Application->ProcessMessages();
        window->Editor->SetFocus();
        mirvane::test::Type(Text);
    }

    const Client& client = TheClient();
    TEditWindow* window = nullptr;
    Recorder mine;
};

// Were both addresses equal, the tests below would be exercising one shared copy and prove nothing
// about two.
TEST_F(EISharedTest, TheSecondLibraryCarriesItsOwnCopy) {
    EXPECT_NE(client.findFunction(), reinterpret_cast<void*>(&FindIDEManager));
    EXPECT_EQ(client.find(), nullptr);
}

// Both orders run in one fixture, so each pass has to end with no manager and an empty Typed for
// the next to start clean.
TEST_F(EISharedTest, EitherSideFirstGivesOneIDEManagerWithTwoClients) {
    for (bool addinFirst : {true, false}) {
        SCOPED_TRACE(addinFirst ? "add-in first" : "second library first");
        TIDEManager* m = nullptr;
        void* theirs = nullptr;
        if (addinFirst) {
            m = GetIDEManager("Mirvane Pro");
            theirs = client.join("Other Add-in");
        } else {
            theirs = client.join("Other Add-in");
            m = GetIDEManager("Mirvane Pro");
        }
        EXPECT_EQ(theirs, m);
        EXPECT_EQ(client.find(), m);
        int named = 0;
        // Counts by name among the components Application owns; a second "IDEManager" would mean
        // that each copy had made its own.
        for (int i = 0; i < Application->ComponentCount(); ++i)
            named += Application->Components(i)->Name() == "IDEManager";
        EXPECT_EQ(named, 1);
        // The text is the same in both passes although "Other Add-in" joins first in the second,
        // so the list doesn't follow the order of joining.
        EXPECT_EQ(m->Clients->CommaText(), "\"Mirvane Pro\",\"Other Add-in\"");
        EXPECT_EQ(std::string(client.clients()), "\"Mirvane Pro\",\"Other Add-in\"");
        EXPECT_EQ(client.windowCount(), 1);
        // The window was made in SetUp, before either side joined, so this shows that windows
        // already open are picked up.
        EXPECT_EQ(m->EIManagerCount(), 1);
        EXPECT_EQ(m->GetEIManager(0)->EditWindow, window);

        m->AddNotifier(&mine);
        // The second library takes q: Typed ends as "a", yet both notifiers still hear before and
        // after for q, with result 1 instead of 0.
        client.swallow('q');
        Type("aq");
        EXPECT_EQ(window->Editor->Typed, "a");
        std::string theirLog = client.log();
        EXPECT_EQ(theirLog, "before a;after a 0;before q;after q 1;");
        EXPECT_EQ(mine.Take(), "before a;after a 0;before q;after q 1;");

        // The first to leave leaves the other working.
        if (addinFirst) {
            m->RemoveNotifier(&mine);
            Type("b");
            EXPECT_EQ(std::string(client.log()), "before b;after b 0;");
            EXPECT_EQ(mine.Take(), "");
        } else {
            client.leave();
            Type("b");
            EXPECT_EQ(mine.Take(), "before b;after b 0;");
        }
        EXPECT_EQ(window->Editor->Typed, "ab");
        // In the second pass this is a repeated leave, and in the first the next line removes mine
        // a second time; both calls must bear that.
        client.leave();
        m->RemoveNotifier(&mine);
        delete m;
        EXPECT_EQ(FindIDEManager(), nullptr);
        EXPECT_EQ(client.find(), nullptr);
        window->Editor->Typed.clear();
    }
}

TEST_F(EISharedTest, WindowsAttachedByEitherCopyServeBoth) {
    void* theirs = client.join("Other Add-in");
    TIDEManager* m = GetIDEManager("Mirvane Pro");
    ASSERT_EQ(theirs, m);
    m->AddNotifier(&mine);
    // The second library's handler attaches the new window; both hear it.
    auto* later = mirvane::Make<TEditWindow>(Application, eifixture::Parts());
    // The constructor has already set "Unit1.cpp", so a log reading "Later.cpp" also proves that
    // attaching happens after this line.
    later->SetCaption("Later.cpp");
    later->Show();
    Application->ProcessMessages();
    EXPECT_EQ(mine.Take(), "attached Later.cpp;");
    EXPECT_EQ(std::string(client.log()), "attached Later.cpp;");
    EXPECT_EQ(client.windowCount(), 2);
    TEIManager* e = m->FindEIManager(later);
    ASSERT_NE(e, nullptr);
    // Integration through one copy is seen by the other.
    TForm* content = mirvane::Make<TForm>(Application);
    // A component belongs to one editor at a time, whichever copy attached it. Attaching it to the
    // other window through our copy throws; repeating the request for the same window through the
    // second library returns null and logs the message instead.
    ASSERT_NE(client.attach(later, content), nullptr);
    EXPECT_TRUE(e->HasComponent(content));
    try {
        m->AttachComponent(m->FindEIManager(window), content);
        ADD_FAILURE() << "no exception";
    } catch (EEIException& x) {
        EXPECT_EQ(x.Message(), "Component already attached to another editor");
    }
    EXPECT_EQ(client.attach(later, content), nullptr);
    EXPECT_EQ(std::string(client.log()), "Duplicate integration request!;");
}

// The second library joins first, so the manager is made by its code and deleted by ours. The
// window's TEIManager outlives it with IDEManager cleared, and typing still reaches the editor
// without either notifier being told.
TEST_F(EISharedTest, TheIDEManagerMadeByTheOtherCopyGoesCleanly) {
    client.join("Other Add-in");
    TIDEManager* m = GetIDEManager("Mirvane Pro");
    m->AddNotifier(&mine);
    TEIManager* e = m->FindEIManager(window);
    ASSERT_NE(e, nullptr);
    delete m;  // the other copy's destructor, through the vtable
    EXPECT_EQ(mine.Take(), "destroying;");
    EXPECT_EQ(std::string(client.log()), "destroying;");
    EXPECT_EQ(e->IDEManager, nullptr);
    Type("z");
    EXPECT_EQ(window->Editor->Typed, "z");
    EXPECT_EQ(mine.Take(), "");
}

}  // namespace
