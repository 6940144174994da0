// The expert as the simulated IDE starts it from libmirvol.so: the order of
// its start and shutdown, its identity, the splash controls, the menu,
// the project it follows, and a failure at each step of its start.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/model/ClassInfoFile.h"
#include "core/model/ClassList.h"
#include "core/model/FilesList.h"
#include "core/project/CurrentProjectSettings.h"
#include "core/project/MVSettings.h"
#include "ide/Expert.h"
#include "ide/MVManager.h"
#include "idehost/HostForms.h"
#include "support/HostFixture.h"
#include "support/TempDir.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Registry.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"

namespace {

using mirvane::test::HostFixture;
namespace idehost = mirvane::idehost;

// The IDE's menu bar as text: each item's name and caption, children
// indented.
std::string MenuText(TMenuItem* Item, int Depth = 0) {
    std::string s;
    for (int i = 0; Item && i < Item->Count(); ++i) {
        TMenuItem* c = Item->Items(i);
        s += std::string(static_cast<size_t>(Depth) * 2, ' ') + c->Name() + " " + c->Caption() + "\n";
        s += MenuText(c, Depth + 1);
    }
    return s;
}

std::string ClassesRootValue(const std::string& Key) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    if (!reg.OpenKey(Key, false)) return "(no key)";
    return reg.ValueExists("") ? reg.ReadString("") : "(no value)";
}

bool SettingsValueExists(const std::string& Section, const std::string& Name) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    return reg.OpenKey(std::string(SettingsRegistryKey) + "\\" + Section, false) && reg.ValueExists(Name);
}

class ExpertTest : public ::testing::Test {
protected:
    void SetUp() override {
        f = std::make_unique<HostFixture>(false, idehost::HostOptions{});
        f->AddExpert("Mirvane", HostFixture::TestLibrary("mirvol"));
    }
    void TearDown() override {
        mirvane::expert::SetStepHook(nullptr);
        f.reset();
        mirvane::ClearModalAnswers();
    }
    void AnswerAbout() {
        mirvane::AddModalAnswer("About Mirvane", [this](TCustomForm* Form) {
            ++aboutShown;
            Form->SetModalResult(mrOk);
        });
    }
    void WriteOption(const std::string& Section, const std::string& Name, const std::string& Value) {
        TRegIniFile ini(SettingsRegistryKey);
        ini.WriteString(Section, Name, Value);
    }
    std::string Reports() const {
        std::string s;
        for (const std::string& m : f->Host().Messages()) s += m + "\n";
        return s;
    }
    TMenuItem* Bar() const { return f->Host().MainMenu() ? f->Host().MainMenu()->Items() : nullptr; }

    std::unique_ptr<HostFixture> f;
    int aboutShown = 0;
};



TEST_F(ExpertTest, StartsInItsOrderAndShutsDownInItsOrder) {
    AnswerAbout();
    struct Snapshot {
        std::string Step;
        bool Splash, Settings, Menu, Manager;
        size_t Notifiers;
        std::string FileType;
    };
    std::vector<Snapshot> seen;
    std::string menuBefore, menuAfter;
    mirvane::expert::SetStepHook([&](const std::string& Step) {
        if (Step == "create 1") menuBefore = MenuText(Bar());
        TForm* splash = f->Host().SplashForm();
        bool logo = false;
        for (int i = 0; splash && i < splash->ComponentCount(); ++i)
            logo = logo || splash->Components(i)->Name() == mirvane::expert::SplashLogoName;
        seen.push_back({Step, logo, ::Settings != nullptr, f->Host().FindMenuItem("MVRootMenuItem") != nullptr,
                        ::Manager != nullptr, f->Host().AddInNotifiers().size(), ClassesRootValue(".cinfo")});
        if (Step == "destroy 10") menuAfter = MenuText(Bar());
    });
    f->Start();
    ASSERT_NE(Expert, nullptr) << Reports();
    EXPECT_EQ(aboutShown, 1);
    f->Shutdown();
    ASSERT_EQ(seen.size(), 23u);
    // What each step had done when the next one began.
    auto at = [&](const std::string& Step) {
        for (const Snapshot& s : seen)
            if (s.Step == Step) return s;
        ADD_FAILURE() << Step;
        return Snapshot{};
    };
    EXPECT_FALSE(at("create 1").Splash);
    EXPECT_TRUE(at("create 2").Splash);
    EXPECT_FALSE(at("create 2").Settings);
    EXPECT_TRUE(at("create 3").Settings);
    EXPECT_FALSE(at("create 6").Menu);
    EXPECT_TRUE(at("create 7").Menu);
    EXPECT_EQ(at("create 7").Notifiers, 0u);
    EXPECT_EQ(at("create 8").Notifiers, 1u);
    EXPECT_EQ(at("create 10").FileType, "(no key)");
    EXPECT_EQ(at("create 11").FileType, "Mirvane.Classinfofile");
    EXPECT_FALSE(at("create 11").Manager);
    EXPECT_TRUE(at("create 12").Manager);
    // Shutdown: the menu, the notifier, the manager, the settings.
    EXPECT_TRUE(at("destroy 3").Menu);
    EXPECT_FALSE(at("destroy 4").Menu);
    EXPECT_EQ(at("destroy 4").Notifiers, 1u);
    EXPECT_EQ(at("destroy 5").Notifiers, 0u);
    EXPECT_TRUE(at("destroy 8").Manager);
    EXPECT_FALSE(at("destroy 9").Manager);
    EXPECT_TRUE(at("destroy 9").Settings);
    EXPECT_FALSE(at("destroy 10").Settings);
    EXPECT_FALSE(menuBefore.empty());
    EXPECT_EQ(menuAfter, menuBefore);
    EXPECT_EQ(Expert, nullptr);
    // The settings were saved at shutdown.
    EXPECT_TRUE(SettingsValueExists("Misc", "OnTOP"));
}

TEST_F(ExpertTest, RegistersTheThreeFileTypesWithTheLibraryAsIconFile) {
    AnswerAbout();
    f->Start();
    ASSERT_NE(Settings, nullptr);
    const std::string icon = Settings->ModuleFileName;
    EXPECT_EQ(ExtractFileName(icon), "libmirvol.so");
    struct Case {
        const char* Key;
        std::string Value;
    } cases[] = {
        {".cinfo", "Mirvane.Classinfofile"},
        {"Mirvane.Classinfofile", "Mirvane Class Information"},
        {"Mirvane.Classinfofile\\DefaultIcon", icon + ",2"},
        {".domain", "Mirvane.Domaininfofile"},
        {"Mirvane.Domaininfofile", "Mirvane Domain Information"},
        {"Mirvane.Domaininfofile\\DefaultIcon", icon + ",1"},
        {".mvsettings", "Mirvane.ProjectSettingsFile"},
        {"Mirvane.ProjectSettingsFile", "Mirvane Project Settings"},
        {"Mirvane.ProjectSettingsFile\\DefaultIcon", icon + ",2"},
    };
    for (const Case& c : cases) EXPECT_EQ(ClassesRootValue(c.Key), c.Value) << c.Key;
}

TEST_F(ExpertTest, ARegistryThatRefusesTheFileTypesDoesNotStopTheStart) {
    AnswerAbout();
    f->Registry().DenyWrites(HKEY_CLASSES_ROOT);
    f->Start();
    EXPECT_NE(Expert, nullptr) << Reports();
    EXPECT_NE(Manager, nullptr);
}

TEST_F(ExpertTest, AnswersItsIdentity) {
    AnswerAbout();
    f->Start();
    ASSERT_EQ(f->Host().ExpertCount(), 1) << Reports();
    // The entry point set a termination procedure (one that does nothing).
    ASSERT_EQ(f->Host().Libraries().size(), 1u);
    EXPECT_NE(f->Host().Libraries()[0].Terminate, nullptr);
    TIExpert* e = f->Host().Expert(0);
    EXPECT_EQ(e->GetName(), "Mirvane");
    EXPECT_EQ(e->GetIDString(), "Oskvale.Mirvane");
    EXPECT_EQ(e->GetStyle(), esAddIn);
    EXPECT_EQ(e->GetComment(), "");
    EXPECT_EQ(e->GetPage(), "");
    EXPECT_EQ(e->GetMenuText(), "");
    EXPECT_EQ(e->GetGlyph(), nullptr);
    EXPECT_EQ(e->GetState(), 0u);
    EXPECT_FALSE(e->GetAuthor().empty());
    const std::string menu = MenuText(Bar());
    e->Execute();
    EXPECT_EQ(MenuText(Bar()), menu);
}

TEST_F(ExpertTest, TheMenuRootFollowsTheProjectMenuAndItsCommandShowsTheClassView) {
    AnswerAbout();
    int created = 0;
    TWindowFactory before = RegisterWindowKind(TWindowKind::ClassView, [&created](TComponent* Owner) {
        ++created;
        return mirvane::Make<TCustomDisplayForm>(Owner);
    });
    f->Start();
    TMenuItem* root = f->Host().FindMenuItem("MVRootMenuItem");
    TMenuItem* project = f->Host().FindMenuItem("ProjectAddItem");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(root->Caption(), "Mirv&ane");
    EXPECT_EQ(root->Parent(), Bar());
    EXPECT_EQ(root->MenuIndex(), project->Parent()->MenuIndex() + 1);
    ASSERT_EQ(root->Count(), 23);
    EXPECT_EQ(root->Items(0)->Name(), "MVMenuItem");
    EXPECT_EQ(root->Items(0)->Caption(), "Mirv&ane");
    EXPECT_EQ(root->Items(0)->ShortCut(), Settings->HKShow);
    // A class view opens once; the command again toggles the focus.
    EXPECT_TRUE(f->Host().RunMenuItem("MVMenuItem"));
    EXPECT_TRUE(f->Host().RunMenuItem("MVMenuItem"));
    EXPECT_EQ(created, 1);
    EXPECT_NE(Manager->FindForm(TWindowKind::ClassView), nullptr);
    // The shutdown takes the entries out with the menu.
    bool leftAtEnd = true;
    mirvane::expert::SetStepHook([&](const std::string& Step) {
        if (Step == "destroy 10") leftAtEnd = f->Host().FindMenuItem("MVAboutMenuItem") != nullptr;
    });
    f->Shutdown();
    EXPECT_FALSE(leftAtEnd);
    RegisterWindowKind(TWindowKind::ClassView, before);
}

TEST_F(ExpertTest, WithTheAboutOptionOffNoAboutBoxShows) {
    WriteOption("Misc", "About", "0");
    f->Start();
    EXPECT_NE(Expert, nullptr) << Reports();
    EXPECT_EQ(Reports().find("was not answered"), std::string::npos) << Reports();
}

TEST_F(ExpertTest, TheSharedClassInformationLoadsOnlyWhenTheOptionIsOnAndTheFileExists) {
    // Beside the fixture, which each case makes anew.
    mirvane::test::TempDir dir;
    const std::string file = dir.file("external.cinfo");
    {
        TClasslist model;
        TFilesList files;
        model.AddClass("TExternalThing", 1);
        SaveClassInfoFile(file, &model, &files);
    }
    struct Case {
        const char* Use;
        std::string File;
        bool Loaded;
    } cases[] = {{"1", file, true}, {"0", file, false}, {"1", dir.file("missing.cinfo"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Use) + " " + c.File);
        f.reset();
        f = std::make_unique<HostFixture>(false, idehost::HostOptions{});
        f->AddExpert("Mirvane", HostFixture::TestLibrary("mirvol"));
        AnswerAbout();
        WriteOption("Externals", "Use", c.Use);
        WriteOption("Externals", "ClassInfoFile", c.File);
        f->Start();
        ASSERT_NE(Manager, nullptr) << Reports();
        EXPECT_EQ(Manager->ExternalClasses->FindClass("TExternalThing") != nullptr, c.Loaded);
        EXPECT_EQ(Reports().find("could not be loaded"), std::string::npos) << Reports();
        f->Shutdown();
    }
}

TEST_F(ExpertTest, FollowsTheProjectTheIdeOpensAndClosesAndTheTimerNoticesAChange) {
    AnswerAbout();
    f->Start();
    ASSERT_TRUE(f->Host().OpenProject(f->ProjectFile()));
    ASSERT_NE(Expert, nullptr);
    EXPECT_TRUE(SameText(Expert->CurrentProject, ExpandFileName(f->ProjectFile())));
    std::vector<std::string> units;
    for (int i = 0; i < Expert->ProjectUnits->Count(); ++i) units.push_back(ExtractFileName(Expert->ProjectUnits->Get(i)));
    EXPECT_EQ(units, (std::vector<std::string>{"Commands.cpp", "MainForm.cpp", "Palette.pas", "Shapes.cpp",
                                               "Sketchpad.cpp"}));
    EXPECT_NE(Expert->ProjectModule, nullptr);
    EXPECT_TRUE(Settings->ProjectSettings->HasProject());
    // A name that differs from the IDE's: the next tick closes and opens.
    Expert->CurrentProject = "C:\\Elsewhere\\Other.bpr";
    Expert->CheckProjectChange(nullptr);
    EXPECT_TRUE(SameText(Expert->CurrentProject, ExpandFileName(f->ProjectFile())));
    ASSERT_TRUE(f->Host().CloseProject());
    EXPECT_TRUE(Expert->CurrentProject.empty());
    EXPECT_EQ(Expert->ProjectModule, nullptr);
    EXPECT_EQ(Manager->ProjectClasses->Count(), 0);
    EXPECT_FALSE(Settings->ProjectSettings->HasProject());
}

TEST(ExpertProjectFiles, OnlyProjectMakeOptionsAndResourceFilesAreNotParsed) {
    struct Case {
        const char* Name;
        bool Parsable;
    } cases[] = {{"a.bpr", false}, {"A.BPR", false}, {"x.Mak", false}, {"x.dof", false}, {"x.res", false},
                 {"x.cpp", true},  {"x.h", true},    {"x.pas", true},  {"x.txt", true},  {"noext", true}};
    for (const Case& c : cases) EXPECT_EQ(TClassBrowserExpert::IsParsableProjectFile(c.Name), c.Parsable) << c.Name;
}

TEST(ExpertSplash, PlacesTheLogoAndTheNameAndReusesThemLater) {
    TForm* other = mirvane::Make<TForm>(Application);
    other->SetCaption("Not the splash");
    TForm* splash = mirvane::Make<TForm>(Application);
    SetSplashState(0);
    auto find = [&](const char* Name) -> TComponent* {
        for (int i = 0; i < splash->ComponentCount(); ++i)
            if (splash->Components(i)->Name() == Name) return splash->Components(i);
        return nullptr;
    };
    auto* logo = dynamic_cast<TImage*>(find(mirvane::expert::SplashLogoName));
    auto* label = dynamic_cast<TLabel*>(find(mirvane::expert::SplashLabelName));
    ASSERT_NE(logo, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(other->ComponentCount(), 0);
    EXPECT_EQ(logo->Left(), 237);
    EXPECT_EQ(logo->Top(), 85);
    EXPECT_EQ(logo->Width(), 19);
    EXPECT_EQ(logo->Height(), 19);
    EXPECT_EQ(logo->Tag(), label->Tag());
    EXPECT_EQ(label->Caption(), "Mirvane Pro");
    EXPECT_EQ(label->Left(), 260);
    EXPECT_GE(label->Top(), 82);
    EXPECT_EQ(label->Font()->Name(), "Arial");
    EXPECT_EQ(label->Font()->Size(), 12);
    EXPECT_TRUE(label->Font()->Style().Contains(fsBold));
    EXPECT_EQ(label->Font()->Color(), clGray);
    EXPECT_FALSE(logo->Picture()->Bitmap()->Empty());
    const int count = splash->ComponentCount();
    SetSplashState(1);
    EXPECT_EQ(splash->ComponentCount(), count);
    EXPECT_EQ(label->Font()->Color(), clBlack);
    splash->Free();
    other->Free();
    // Without a splash form nothing happens.
    SetSplashState(1);
}

// A failure at each step of the start: reported through the IDE, and what
// the steps before it did is taken back.
class ExpertStartFailure : public ExpertTest, public ::testing::WithParamInterface<int> {};

TEST_P(ExpertStartFailure, IsReportedAndLeavesTheIdeAsItWas) {
    const int step = GetParam();
    AnswerAbout();
    std::string menuBefore;
    const std::string target = "create " + std::to_string(step);
    mirvane::expert::SetStepHook([&](const std::string& Step) {
        if (Step == "create 1") menuBefore = MenuText(Bar());
        if (Step == target) throw Exception("injected at " + target);
    });
    f->Start();
    const std::string reports = Reports();
    EXPECT_NE(reports.find("injected at " + target), std::string::npos) << reports;
    EXPECT_EQ(reports.find("answered False"), std::string::npos) << reports;
    EXPECT_EQ(Expert, nullptr);
    EXPECT_EQ(Settings, nullptr);
    EXPECT_EQ(Manager, nullptr);
    EXPECT_EQ(f->Host().ExpertCount(), 0);
    EXPECT_TRUE(f->Host().AddInNotifiers().empty());
    EXPECT_EQ(MenuText(Bar()), menuBefore);
    // The user's options were not overwritten with defaults.
    EXPECT_FALSE(SettingsValueExists("Misc", "OnTOP"));
    // The next tick, menu and project are safe: nothing of the add-in is left.
    f->Host().WaitIdle();
    EXPECT_FALSE(f->Host().RunMenuItem("MVMenuItem"));
    EXPECT_TRUE(f->Host().OpenProject(f->ProjectFile()));
    f->Shutdown();
}

INSTANTIATE_TEST_SUITE_P(EachStep, ExpertStartFailure, ::testing::Range(1, 14));

TEST_F(ExpertTest, AFailureOfAnyTypeStopsAtTheEntryPoint) {
    AnswerAbout();
    mirvane::expert::SetStepHook([](const std::string& Step) {
        if (Step == "create 11") throw std::runtime_error("not a class library failure");
    });
    f->Start();
    EXPECT_NE(Reports().find("not a class library failure"), std::string::npos) << Reports();
    EXPECT_EQ(Manager, nullptr);
}

TEST_F(ExpertTest, ASettingsSaveThatFailsAtShutdownStillTearsEverythingDown) {
    AnswerAbout();
    f->Start();
    ASSERT_NE(Expert, nullptr);
    std::string menuAfter;
    mirvane::expert::SetStepHook([&](const std::string& Step) {
        if (Step == "destroy 10") menuAfter = MenuText(Bar());
    });
    f->Registry().DenyWrites(HKEY_CURRENT_USER);
    // One box names the file and the reason.
    int boxes = 0;
    std::string said;
    TMsgDlgType type = mtCustom;
    mirvane::AddModalAnswer("", [&](TCustomForm* Form) {
        ++boxes;
        auto* box = dynamic_cast<TMessageForm*>(Form);
        if (box) {
            said = box->Message();
            type = box->DlgType();
        }
        Form->SetModalResult(mrOk);
    });
    mirvane::ClearModalLog();
    f->Shutdown();
    EXPECT_EQ(Expert, nullptr);
    EXPECT_EQ(Settings, nullptr);
    EXPECT_EQ(Manager, nullptr);
    EXPECT_EQ(menuAfter.find("MVRootMenuItem"), std::string::npos);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(type, mtError);
    EXPECT_EQ(said, "Cannot write registry file " + f->Registry().HiveFile(HKEY_CURRENT_USER) + ": Permission denied");
    EXPECT_EQ(mirvane::PendingModalAnswers(), 0);
    EXPECT_EQ(mirvane::ModalLog(), std::vector<std::string>{"Error"});
}

}  // namespace
