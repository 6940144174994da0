#include "integration/EIManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/Gui.h"
#include "tests/integration/EditWindowFixture.h"

using eifixture::Parts;
using eifixture::TEditWindow;

namespace {

// Writes what it hears to a shared log, its name first.
class RecordingNotifier : public TEIMessageNotifier {
public:
    RecordingNotifier(std::string AName, std::vector<std::string>* ALog) : Name(std::move(AName)), Log(ALog) {}

    void BeforeEditorMessage(TObject* Sender, const TMessage& Copy, TMessage& M) override {
        if (Copy.Msg != WM_CHAR) return;
        Log->push_back(Name + " before " + static_cast<char>(Copy.WParam) +
                       (Sender->ClassName() == "TEIManager" ? "" : " from " + Sender->ClassName()));
        if (Swallow != 0 && static_cast<char>(Copy.WParam) == Swallow) M.Result = 1;
    }
    void AfterEditorMessage(TObject*, const TMessage& Copy, TMessage& M) override {
        if (Copy.Msg == WM_CHAR)
            Log->push_back(Name + " after " + static_cast<char>(Copy.WParam) + " " + std::to_string(M.Result));
    }
    void IDEManagerDestroying(TIDEManager*) override { Log->push_back(Name + " destroying"); }
    void EditWindowAttached(TEIManager* M) override {
        Windows[M] = M->EditWindow->Caption();
        Log->push_back(Name + " attached " + Windows[M]);
    }
    // A closing window is being destroyed by now: only its manager tells it.
    void EditWindowDetached(TEIManager* M) override { Log->push_back(Name + " detached " + Windows[M]); }
    void ActiveFormChanged(TCustomForm* F) override { Log->push_back(Name + " active " + F->Caption()); }
    void ApplicationActivated(bool Active) override { Log->push_back(Name + (Active ? " activated" : " deactivated")); }

    std::string Name;
    std::vector<std::string>* Log;
    char Swallow = 0;
    std::map<TEIManager*, std::string> Windows;
};

class TDemoExtension : public TComponent {
public:
    using TComponent::TComponent;
};

class EIManagerTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Notifiers of a test that stopped early are gone already.
        if (TIDEManager* m = FindIDEManager()) {
            while (m->Notifiers->Count() > 0) m->RemoveNotifier(m->Notifiers->Items(0));
            delete m;
        }
        mirvane::ResetApplication();
    }

    TEditWindow* NewWindow(const std::string& Caption, Parts P = Parts()) {
        auto* w = mirvane::Make<TEditWindow>(Application, P);
        w->SetCaption(Caption);
        return w;
    }
    // Shows and activates the window, focused on its editor.
    void Activate(TEditWindow* W) {
        W->Show();
        Application->ProcessMessages();
        if (W->Editor != nullptr) W->Editor->SetFocus();
        Application->ProcessMessages();
    }
    std::vector<std::string> Take() { return std::exchange(log, {}); }

    std::vector<std::string> log;
};

TEST_F(EIManagerTest, OneIDEManagerPerProcessCollectsItsClients) {
    EXPECT_EQ(FindIDEManager(), nullptr);
    TIDEManager* first = GetIDEManager("Mirvane Pro 1.0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Owner(), Application);
    EXPECT_EQ(first->Name(), "IDEManager");
    EXPECT_EQ(first->ClassName(), "TIDEManager");
    EXPECT_EQ(GetIDEManager("Another Add-in"), first);
    EXPECT_EQ(GetIDEManager("Mirvane Pro 1.0"), first);
    EXPECT_EQ(FindIDEManager(), first);
    EXPECT_EQ(first->Clients->CommaText(), "\"Another Add-in\",\"Mirvane Pro 1.0\"");
    int named = 0;
    for (int i = 0; i < Application->ComponentCount(); ++i) named += Application->Components(i)->Name() == "IDEManager";
    EXPECT_EQ(named, 1);
}

TEST_F(EIManagerTest, EditWindowsOnTheScreenAreAttachedWithTheirParts) {
    TEditWindow* a = NewWindow("a.cpp");
    TForm* plain = mirvane::Make<TForm>(Application);
    TEditWindow* b = NewWindow("b.cpp");
    TIDEManager* m = GetIDEManager("test");
    ASSERT_EQ(m->EIManagerCount(), 2);
    EXPECT_EQ(m->GetEIManager(0)->EditWindow, a);
    EXPECT_EQ(m->GetEIManager(1)->EditWindow, b);
    EXPECT_EQ(m->FindEIManager(plain), nullptr);
    TEIManager* e = m->FindEIManager(a);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Owner(), a);
    EXPECT_EQ(e->Name(), "EIManager");
    EXPECT_EQ(e->IDEManager, m);
    EXPECT_EQ(e->EditControl, a->Editor);
    EXPECT_EQ(e->TabControl, a->Tabs);
    EXPECT_EQ(e->MessageView, a->Messages);
    EXPECT_EQ(e->Statusbar, a->Status);  // class "TStatusBar": names compare without case
    ASSERT_NE(e->EditorLocalMenu, nullptr);
    EXPECT_EQ(e->EditorLocalMenu->Name(), "EditorLocalMenu");
    ASSERT_NE(e->MsgViewPopupMenu, nullptr);
    EXPECT_EQ(e->MsgViewPopupMenu->Name(), "MsgViewPopupMenu");
    ASSERT_NE(e->EditWrapper, nullptr);
    EXPECT_EQ(e->EditWrapper->Owner(), a->Editor);
    EXPECT_TRUE(e->EditWrapper->Hooked());
    EXPECT_EQ(e->Components->Count(), 0);
    EXPECT_EQ(e->Extensions->Count(), 0);
    // The window is laid out for panels: the tabs fill what the message
    // view and, below it, the status bar leave.
    Application->ProcessMessages();
    EXPECT_EQ(a->Tabs->Align(), alClient);
    EXPECT_EQ(a->Status->Align(), alBottom);
    EXPECT_EQ(a->Messages->Align(), alBottom);
    EXPECT_EQ(a->Status->Top() + a->Status->Height(), a->ClientHeight());
    EXPECT_EQ(a->Messages->Top() + a->Messages->Height(), a->Status->Top());
    EXPECT_EQ(a->Tabs->Top() + a->Tabs->Height(), a->Messages->Top());
}

TEST_F(EIManagerTest, AWindowThatBecomesActiveIsAttachedOnce) {
    TIDEManager* m = GetIDEManager("test");
    RecordingNotifier n("n", &log);
    m->AddNotifier(&n);
    TEditWindow* w = NewWindow("later.cpp");
    Activate(w);
    ASSERT_NE(m->FindEIManager(w), nullptr);
    // Attached first, then told of the change (the application's own
    // activation may come before both).
    std::vector<std::string> seen = Take();
    auto attached = std::find(seen.begin(), seen.end(), "n attached later.cpp");
    ASSERT_NE(attached, seen.end());
    ASSERT_NE(attached + 1, seen.end());
    EXPECT_EQ(*(attached + 1), "n active later.cpp");
    TForm* plain = mirvane::Make<TForm>(Application);
    plain->SetCaption("plain");
    plain->Show();
    Application->ProcessMessages();
    Activate(w);
    EXPECT_EQ(m->EIManagerCount(), 1);
    for (const std::string& s : Take()) EXPECT_EQ(s.find("attached"), std::string::npos) << s;
    m->RemoveNotifier(&n);
}

TEST_F(EIManagerTest, TypedKeysAreBroadcastAndANotifierCanSwallowThem) {
    TEditWindow* w = NewWindow("keys.cpp");
    TIDEManager* m = GetIDEManager("test");
    RecordingNotifier first("1", &log), second("2", &log);
    m->AddNotifier(&first);
    m->AddNotifier(&second);
    m->AddNotifier(&first);  // listed once
    EXPECT_EQ(m->Notifiers->Count(), 2);
    second.Swallow = 'q';
    Activate(w);
    Take();
    mirvane::test::Type("aqb");
    EXPECT_EQ(w->Editor->Typed, "ab");
    EXPECT_EQ(Take(), (std::vector<std::string>{"1 before a", "2 before a", "1 after a 0", "2 after a 0",
                                                "1 before q", "2 before q", "1 after q 1", "2 after q 1",
                                                "1 before b", "2 before b", "1 after b 0", "2 after b 0"}));
    m->RemoveNotifier(&second);
    mirvane::test::Type("q");
    EXPECT_EQ(w->Editor->Typed, "abq");
    EXPECT_EQ(Take(), (std::vector<std::string>{"1 before q", "1 after q 0"}));
    m->RemoveNotifier(&first);
}

TEST_F(EIManagerTest, ANotifierMayRemoveAnotherDuringABroadcast) {
    TEditWindow* w = NewWindow("k.cpp");
    TIDEManager* m = GetIDEManager("test");
    auto* victim = new RecordingNotifier("victim", &log);
    struct Remover : RecordingNotifier {
        using RecordingNotifier::RecordingNotifier;
        void BeforeEditorMessage(TObject* S, const TMessage& C, TMessage& M) override {
            RecordingNotifier::BeforeEditorMessage(S, C, M);
            if (Victim != nullptr) {
                Manager->RemoveNotifier(Victim);
                delete Victim;
                Victim = nullptr;
            }
        }
        TIDEManager* Manager = nullptr;
        RecordingNotifier* Victim = nullptr;
    } remover("remover", &log);
    remover.Manager = m;
    remover.Victim = victim;
    m->AddNotifier(&remover);
    m->AddNotifier(victim);
    Activate(w);
    Take();
    mirvane::test::Type("z");
    EXPECT_EQ(Take(), (std::vector<std::string>{"remover before z", "remover after z 0"}));
    m->RemoveNotifier(&remover);
}

TEST_F(EIManagerTest, AWindowWithoutAnEditorGetsPanelsButNoHook) {
    Parts p;
    p.EditControl = false;
    TEditWindow* w = NewWindow("noedit", p);
    TIDEManager* m = GetIDEManager("test");
    TEIManager* e = m->FindEIManager(w);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->EditControl, nullptr);
    EXPECT_EQ(e->EditWrapper, nullptr);
    TForm* content = mirvane::Make<TForm>(Application);
    EXPECT_NE(m->AttachComponent(e, content), nullptr);
}

TEST_F(EIManagerTest, AWindowWithoutItsStatusBarCannotBeSetUp) {
    Parts p;
    p.Statusbar = false;
    int sentinel = 0;
    Screen->OnActiveFormChange = [&](TObject*) { ++sentinel; };
    TEditWindow* good = NewWindow("good.cpp");
    TEditWindow* bad = NewWindow("bad.cpp", p);
    try {
        GetIDEManager("test");
        ADD_FAILURE() << "no exception";
    } catch (EEIException& e) {
        EXPECT_EQ(e.Message(), "Could not set up editor for integration!");
    }
    EXPECT_EQ(FindIDEManager(), nullptr);
    EXPECT_EQ(good->FindComponent("EIManager"), nullptr);
    EXPECT_EQ(bad->FindComponent("EIManager"), nullptr);
    // Nothing stays bound to the manager that never was.
    Screen->OnActiveFormChange(Screen);
    EXPECT_EQ(sentinel, 1);
    EXPECT_FALSE(Application->OnActivate);
    Screen->OnActiveFormChange = nullptr;
    Activate(good);
    mirvane::test::Type("ok");
    EXPECT_EQ(good->Editor->Typed, "ok");
}

TEST_F(EIManagerTest, AFailureInTheActiveFormHandlerGoesToTheExceptionDisplay) {
    TIDEManager* m = GetIDEManager("test");
    std::vector<std::string> reported;
    Application->OnException = [&](TObject*, Exception* E) { reported.push_back(E->Message()); };
    RecordingNotifier n("n", &log);
    m->AddNotifier(&n);
    Parts p;
    p.MessageView = false;
    TEditWindow* bad = NewWindow("bad.cpp", p);
    Activate(bad);
    EXPECT_EQ(reported, std::vector<std::string>{"Could not set up editor for integration!"});
    EXPECT_EQ(m->FindEIManager(bad), nullptr);
    // The change is still told.
    EXPECT_NE(std::find(log.begin(), log.end(), "n active bad.cpp"), log.end());
    m->RemoveNotifier(&n);
}

TEST_F(EIManagerTest, ComponentsIntegrateIntoOneWindowOnly) {
    TEditWindow* a = NewWindow("a.cpp");
    TEditWindow* b = NewWindow("b.cpp");
    TIDEManager* m = GetIDEManager("test");
    TEIManager* ea = m->FindEIManager(a);
    TEIManager* eb = m->FindEIManager(b);
    TForm* content = mirvane::Make<TForm>(Application);
    TEIPanel* panel = m->AttachComponent(ea, content);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Owner(), a);
    EXPECT_EQ(panel->Parent(), a);
    EXPECT_FALSE(panel->Visible());
    EXPECT_EQ(panel->Align(), alLeft);
    EXPECT_TRUE(ea->HasComponent(content));
    struct Case {
        TEIManager* target;
        TComponent* component;
        const char* message;
    };
    const Case cases[] = {
        {ea, content, "Duplicate integration request!"},
        {eb, content, "Component already attached to another editor"},
        {ea, nullptr, "Invalid integration request!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            m->AttachComponent(c.target, c.component);
            ADD_FAILURE() << "no exception";
        } catch (EEIException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_EQ(ea->Components->Count(), 1);
    EXPECT_EQ(eb->Components->Count(), 0);
    m->DetachComponent(content);
    EXPECT_FALSE(ea->HasComponent(content));
    EXPECT_EQ(panel->Owner(), a);  // the panel is not touched
    // A freed component leaves on its own.
    m->AttachComponent(eb, content);
    EXPECT_TRUE(eb->HasComponent(content));
    content->Free();
    EXPECT_EQ(eb->Components->Count(), 0);
}

TEST_F(EIManagerTest, AClosingWindowIsDetached) {
    TEditWindow* a = NewWindow("a.cpp");
    TIDEManager* m = GetIDEManager("test");
    RecordingNotifier n("n", &log);
    n.Windows[m->FindEIManager(a)] = "a.cpp";
    m->AddNotifier(&n);
    a->Free();
    EXPECT_EQ(m->EIManagerCount(), 0);
    std::vector<std::string> seen = Take();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0], "n detached a.cpp");
    m->RemoveNotifier(&n);
}

TEST_F(EIManagerTest, ApplicationActivationIsBroadcastAfterTheSavedHandlers) {
    Application->OnActivate = [&](TObject*) { log.push_back("saved activate"); };
    Application->OnDeactivate = [&](TObject*) { log.push_back("saved deactivate"); };
    TIDEManager* m = GetIDEManager("test");
    RecordingNotifier n("n", &log);
    m->AddNotifier(&n);
    Application->SetActive(true);
    Application->SetActive(false);
    Application->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"saved activate", "n activated", "saved deactivate",
                                                "n deactivated", "saved activate", "n activated"}));
    m->RemoveNotifier(&n);
    delete m;
    // The saved handlers are back.
    Application->SetActive(false);
    EXPECT_EQ(Take(), std::vector<std::string>{"saved deactivate"});
}

TEST_F(EIManagerTest, WhenTheIDEManagerGoesTheWindowsKeepNothingOfIt) {
    TEditWindow* w = NewWindow("w.cpp");
    TIDEManager* m = GetIDEManager("test");
    auto* n = new RecordingNotifier("n", &log);
    m->AddNotifier(n);
    TEIManager* e = m->FindEIManager(w);
    Activate(w);
    Take();
    delete m;
    EXPECT_EQ(Take(), std::vector<std::string>{"n destroying"});
    delete n;
    EXPECT_EQ(e->IDEManager, nullptr);
    EXPECT_FALSE(e->OnDestroy);
    EXPECT_FALSE(e->OnBeforeMessage);
    EXPECT_FALSE(e->OnAfterMessage);
    // The next editor messages reach the editor and nothing freed.
    mirvane::test::Type("ab");
    EXPECT_EQ(w->Editor->Typed, "ab");
    w->Free();
    EXPECT_TRUE(log.empty());
}

TEST_F(EIManagerTest, ANewIDEManagerTakesOverTheWindowsOfTheOldOne) {
    TEditWindow* w = NewWindow("w.cpp");
    delete GetIDEManager("old");
    TEIManager* e = static_cast<TEIManager*>(w->FindComponent("EIManager"));
    ASSERT_NE(e, nullptr);
    TIDEManager* m = GetIDEManager("new");
    EXPECT_EQ(m->FindEIManager(w), e);
    EXPECT_EQ(e->IDEManager, m);
    RecordingNotifier n("n", &log);
    m->AddNotifier(&n);
    Activate(w);
    Take();
    mirvane::test::Type("x");
    EXPECT_EQ(Take(), (std::vector<std::string>{"n before x", "n after x 0"}));
    m->RemoveNotifier(&n);
}

TEST_F(EIManagerTest, AnEditWindowManagerThatGoesUnbindsTheEditorHook) {
    TEditWindow* w = NewWindow("w.cpp");
    TIDEManager* m = GetIDEManager("test");
    TEIManager* e = m->FindEIManager(w);
    TEIEditWrapper* wrapper = e->EditWrapper;
    RecordingNotifier n("n", &log);
    m->AddNotifier(&n);
    delete e;
    EXPECT_EQ(m->EIManagerCount(), 0);
    EXPECT_FALSE(wrapper->OnBeforeMessage);
    EXPECT_FALSE(wrapper->OnAfterMessage);
    Activate(w);
    Take();
    mirvane::test::Type("cd");
    EXPECT_EQ(w->Editor->Typed, "cd");
    // Activating the window made a new manager for it.
    ASSERT_NE(m->FindEIManager(w), nullptr);
    m->RemoveNotifier(&n);
}

TEST_F(EIManagerTest, ExtensionClassesOfKindOneAreMadePerWindow) {
    static const TEIExtensionClass demo{"TDemoExtension", [] { return 1; },
                                        [](TComponent* Owner) -> TComponent* { return new TDemoExtension(Owner); }};
    static const TEIExtensionClass other{"TOtherExtension", [] { return 0; },
                                         [](TComponent* Owner) -> TComponent* { return new TDemoExtension(Owner); }};
    TIDEManager* m = GetIDEManager("test");
    m->ExtensionClasses->Add(const_cast<TEIExtensionClass*>(&demo));
    m->ExtensionClasses->Add(const_cast<TEIExtensionClass*>(&other));
    TEditWindow* w = NewWindow("x.cpp");
    Activate(w);
    TEIManager* e = m->FindEIManager(w);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->Extensions->Count(), 1);
    auto* ext = static_cast<TComponent*>(e->Extensions->Items(0));
    EXPECT_EQ(ext->Name(), "DemoExtension");
    EXPECT_EQ(ext->Owner(), e);
    delete ext;
    EXPECT_EQ(e->Extensions->Count(), 0);
}

}  // namespace
