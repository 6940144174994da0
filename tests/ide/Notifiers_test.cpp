// The add-in loaded into the simulated IDE follows the project's files
// through its notifiers: a save re-parses that file, an added file is parsed
// alone, a removed or renamed one leaves the model or changes its name, the
// project saved under a new name keeps its settings, and every tracking step
// goes through one gate.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/model/ClassDescription.h"
#include "core/model/ClassInfoFile.h"
#include "core/model/ClassList.h"
#include "core/model/FilesList.h"
#include "core/model/ModelDump.h"
#include "core/project/CurrentProjectSettings.h"
#include "core/project/MVSettings.h"
#include "core/source/ParserThread.h"
#include "ide/Expert.h"
#include "ide/MVManager.h"
#include "ide/MVManagerThread.h"
#include "ide/Notifiers.h"
#include "idehost/HostScript.h"
#include "support/AddInHost.h"
#include "support/HostFixture.h"
#include "support/Latch.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "win/Paths.h"

namespace {

using mirvane::runs::SetRunParseEntry;
using mirvane::runs::TRunParseEntry;
using mirvane::test::HostFixture;
namespace idehost = mirvane::idehost;

using mirvane::test::Latch;

class NotifiersTest : public mirvane::test::AddInHostTest {
protected:
    void SetUp() override { StartAddIn(true); }
    // The host script's wait, then the 300 ms tick that runs what waited
    // for the runs, and the wait again.
    void Settle() {
        ASSERT_TRUE(Wait());
        Expert->Tick();
        ASSERT_TRUE(Wait());
    }
    void Open() {
        ASSERT_TRUE(f->Host().OpenProject(f->ProjectFile()));
        Settle();
    }
    // The runs traced since the last call.
    std::vector<std::string> Runs() {
        std::vector<std::string> runs;
        const auto& messages = f->Host().Messages();
        for (; seen < messages.size(); ++seen)
            if (messages[seen].rfind("Mirvane parse run: ", 0) == 0) runs.push_back(messages[seen].substr(19));
        return runs;
    }
    std::string ModelDump() const {
        return mirvane::model::TModelDump(Manager->ProjectClasses.get(), ExpandFileName(f->ProjectFolder())).Text();
    }
    void BlockParses() {
        latch = std::make_unique<Latch>();
        Latch* l = latch.get();
        SetRunParseEntry([l](TClasslist* C, const std::string& F, TStrings* Found, TStrings* Skip, TStrings* Dirs) {
            l->Wait();
            ParseFileInThread(C, F, Found, Skip, Dirs);
        });
    }
    void WaitUntilBlocked() {
        for (int i = 0; i < 5000 && latch->Waiting.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GT(latch->Waiting.load(), 0);
    }
    bool Unit(const std::string& FileName) const {
        for (int i = 0; i < Expert->ProjectUnits->Count(); ++i)
            if (Expert->ProjectUnits->Strings(i) == FileName) return true;
        return false;
    }
    void Edit(const std::string& FileName, const std::string& After, const std::string& Text) {
        std::string text = f->Host().BufferText(FileName);
        size_t at = text.find(After);
        ASSERT_NE(at, std::string::npos);
        text.insert(at + After.size(), Text);
        f->Host().Buffer(FileName)->Change(text);
    }

    size_t seen = 0;
};

// The timer may fire while the box of a close is up: that tick waits for
// the next one. Until the IDE has finished closing it still names the
// project, and settled there the tick opened it again, so the settings that
// could not be saved failed a second time at the next tick.
TEST_F(NotifiersTest, ATickWhileTheCloseShowsItsBoxDoesNotOpenTheProjectAgain) {
    // A folder where the settings file goes: the save at the close fails.
    std::filesystem::create_directories(f->ProjectFolder() + "/Sketchpad.mvsettings");
    Open();
    mirvane::ClearModalLog();
    mirvane::AddModalAnswer("Error", [](TCustomForm* Form) {
        Expert->Tick();
        Form->SetModalResult(mrOk);
    });
    ASSERT_TRUE(f->Host().CloseProject());
    Settle();
    const auto& shown = mirvane::ModalLog();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Error"), 1) << Reports();
    EXPECT_EQ(Expert->CurrentProject, "");
    EXPECT_FALSE(Settings->ProjectSettings->HasProject());
}

TEST_F(NotifiersTest, OpeningTheProjectRunsOnceOverItsUnitsWithoutProjectAndResourceFiles) {
    ASSERT_TRUE(f->Host().OpenProject(f->ProjectFile()));
    Settle();
    std::vector<std::string> runs = Runs();
    ASSERT_EQ(runs.size(), 1u) << Reports();
    EXPECT_EQ(runs[0].rfind("full, ", 0), 0u);
    for (int i = 0; i < Expert->ProjectUnits->Count(); ++i)
        EXPECT_TRUE(TClassBrowserExpert::IsParsableProjectFile(Expert->ProjectUnits->Strings(i)))
            << Expert->ProjectUnits->Strings(i);
    EXPECT_EQ(Expert->CurrentProject, f->Host().ProjectName());
    // Nothing changed: the ticks leave the project alone.
    Expert->Tick();
    Expert->Tick();
    EXPECT_TRUE(Runs().empty());
}

TEST_F(NotifiersTest, SavingOneUnitReparsesThatUnitOnlyAndOtherClassesKeepTheirObjects) {
    Open();
    Runs();
    const std::string unit = f->File("Commands.cpp");
    ASSERT_TRUE(f->Host().OpenFile(unit));
    TClassDescription* shape = Manager->ProjectClasses->FindClass("TShape");
    ASSERT_NE(shape, nullptr);
    Edit(unit, "\n", "\r\n");
    ASSERT_TRUE(f->Host().SaveFile(unit));
    Settle();
    std::vector<std::string> runs = Runs();
    ASSERT_EQ(runs.size(), 1u) << Reports();
    EXPECT_EQ(runs[0], f->Host().Buffer(unit)->FileName());
    EXPECT_EQ(Manager->ProjectClasses->FindClass("TShape"), shape);
}

TEST_F(NotifiersTest, SavingAFileOutsideTheProjectParsesNothing) {
    Open();
    Runs();
    const std::string other = f->Dir().file("Other.cpp");
    std::ofstream(other) << "class TOther {};\r\n";
    ASSERT_TRUE(f->Host().OpenFile(other));
    ASSERT_TRUE(f->Host().SaveFile(other));
    Settle();
    EXPECT_TRUE(Runs().empty()) << Reports();
    EXPECT_EQ(Manager->ProjectClasses->FindClass("TOther"), nullptr);
}

TEST_F(NotifiersTest, AnAddedFileIsParsedAloneAndARemovedOneLeavesTheModel) {
    Open();
    Runs();
    const std::string extra = f->File("Extra.cpp");
    std::ofstream(extra) << "class TExtra {\r\npublic:\r\n    int FValue;\r\n};\r\n";
    ASSERT_TRUE(f->Host().AddToProject(extra));
    Settle();
    std::vector<std::string> runs = Runs();
    ASSERT_EQ(runs.size(), 1u) << Reports();
    EXPECT_TRUE(mirvane::tracking::SameFile(runs[0], extra)) << runs[0];
    EXPECT_NE(Manager->ProjectClasses->FindClass("TExtra"), nullptr);
    EXPECT_TRUE(Manager->IsProjectFile(extra));

    ASSERT_TRUE(f->Host().RemoveFromProject(extra));
    Settle();
    EXPECT_EQ(Manager->ProjectClasses->FindClass("TExtra"), nullptr);
    EXPECT_FALSE(Manager->IsProjectFile(extra));
    for (int i = 0; i < Expert->ProjectUnits->Count(); ++i)
        EXPECT_FALSE(mirvane::tracking::SameFile(Expert->ProjectUnits->Strings(i), extra));
}

TEST_F(NotifiersTest, AFileRemovedDuringARunDoesNotComeBackWithItsCompletion) {
    BlockParses();
    ASSERT_TRUE(f->Host().OpenProject(f->ProjectFile()));
    WaitUntilBlocked();
    const std::string palette = f->File("Palette.pas");
    // The run goes on a moment later, whether or not the removal waits for
    // the model.
    std::thread opener([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        latch->Release();
    });
    ASSERT_TRUE(f->Host().RemoveFromProject(palette));
    opener.join();
    // Gone once the run is in, without waiting for the next tick.
    ASSERT_TRUE(Wait());
    EXPECT_EQ(Manager->ProjectClasses->FindClass("TPalette"), nullptr) << ModelDump();
    EXPECT_FALSE(Manager->IsProjectFile(palette));
    EXPECT_NE(Manager->ProjectClasses->FindClass("TShape"), nullptr);
}

TEST_F(NotifiersTest, AHeaderSavedDuringAFullRunIsReparsedAfterIt) {
    BlockParses();
    ASSERT_TRUE(f->Host().OpenProject(f->ProjectFile()));
    WaitUntilBlocked();
    const std::string header = f->File("Shapes/Shapes.h");
    ASSERT_TRUE(f->Host().OpenFile(header));
    Edit(header, "\n", "\r\n");
    ASSERT_TRUE(f->Host().SaveFile(header));
    Runs();
    latch->Release();
    ASSERT_TRUE(Wait());
    std::vector<std::string> runs = Runs();
    ASSERT_EQ(runs.size(), 1u) << Reports();
    EXPECT_TRUE(mirvane::tracking::SameFile(runs[0], header)) << runs[0];
}

TEST_F(NotifiersTest, RenamingAUnitRenamesItAndItsHeaderNotifierKeepsTheHeader) {
    Open();
    const std::string source = f->File("Shapes/Shapes.cpp");
    const std::string header = f->File("Shapes/Shapes.h");
    ASSERT_TRUE(f->Host().OpenFile(source));
    // The header shares its unit's module: its notifier follows the
    // module's auxiliary editor.
    TCommonModuleNotifier* headerNotifier = Expert->ModuleList->AddFile(f->Host().Buffer(header)->FileName());
    ASSERT_NE(headerNotifier->Module, nullptr);
    const std::string sourceName = f->Host().Buffer(source)->FileName();
    ASSERT_TRUE(Unit(sourceName));
    const std::string renamed = f->File("Shapes/Figures.cpp");
    ASSERT_TRUE(f->Host().SaveFileAs(source, renamed));
    Settle();
    const std::string newName = f->Host().Buffer(renamed)->FileName();
    EXPECT_FALSE(Unit(sourceName));
    EXPECT_TRUE(Unit(newName));
    EXPECT_TRUE(Manager->IsProjectFile(newName));
    EXPECT_EQ(ExtractFileName(headerNotifier->FileName), "Shapes.h");
    bool sourceListed = false;
    for (int i = 0; i < Expert->ModuleList->Files->Count(); ++i)
        sourceListed |= Expert->ModuleList->Files->Strings(i) == newName ||
                        static_cast<TCommonModuleNotifier*>(Expert->ModuleList->Files->Objects(i))->FileName == newName;
    EXPECT_TRUE(sourceListed);
}

TEST_F(NotifiersTest, RenamingAFileOutsideTheUnitsChangesNothing) {
    Open();
    const std::string other = f->Dir().file("Other.cpp");
    std::ofstream(other) << "class TOther {};\r\n";
    ASSERT_TRUE(f->Host().OpenFile(other));
    const int units = Expert->ProjectUnits->Count();
    const int files = Manager->ProjectFiles->Count();
    Runs();
    ASSERT_TRUE(f->Host().SaveFileAs(other, f->Dir().file("Moved.cpp")));
    Settle();
    EXPECT_EQ(Expert->ProjectUnits->Count(), units);
    EXPECT_EQ(Manager->ProjectFiles->Count(), files);
    EXPECT_TRUE(Runs().empty());
}

TEST_F(NotifiersTest, AClosedFileReleasesItsNotifierAndShutdownReleasesTheRest) {
    Open();
    const std::string unit = f->File("Commands.cpp");
    const int before = Expert->ModuleList->Files->Count();
    ASSERT_TRUE(f->Host().OpenFile(unit));
    ASSERT_EQ(Expert->ModuleList->Files->Count(), before + 1);
    ASSERT_TRUE(f->Host().CloseFile(unit, false));
    EXPECT_EQ(Expert->ModuleList->Files->Count(), before);
    ASSERT_TRUE(f->Host().OpenFile(unit));
    // Shutdown with files open: the sanitizer sees every notifier go.
    f->Shutdown();
    EXPECT_EQ(Expert, nullptr);
}

TEST_F(NotifiersTest, SavingTheProjectUnderANewNameKeepsItsSettings) {
    Open();
    TCurrentProjectSettings* project = Settings->ProjectSettings.get();
    const std::string excluded = f->File("Palette.pas");
    project->ExcludeList->Add(excluded);
    project->ClassViewActivePage = 1;
    const std::string renamed = f->File("Renamed.bpr");
    ASSERT_TRUE(f->Host().SaveProjectAs(renamed));
    Settle();
    Expert->Tick();
    Settle();
    EXPECT_TRUE(mirvane::tracking::SameFile(Expert->CurrentProject, renamed)) << Expert->CurrentProject;
    EXPECT_TRUE(mirvane::tracking::SameFile(project->ProjectFile, renamed)) << project->ProjectFile;
    EXPECT_EQ(project->ClassViewActivePage, 1);
    EXPECT_GE(project->ExcludeList->IndexOf(excluded), 0);
    EXPECT_TRUE(FileExists(mirvane::HostPath(project->SettingsFileName())));
    EXPECT_NE(Manager->ProjectClasses->FindClass("TShape"), nullptr);
}

TEST_F(NotifiersTest, AStepsMessageShowsOnceAfterItAndWhatComesDuringTheBoxRunsOnceAfterThat) {
    Open();
    Runs();
    std::vector<std::string> boxes;
    bool stepDone = false;
    bool trackedDuringBox = false;
    mirvane::AddModalAnswer("", [&](TCustomForm* Form) {
        if (auto* m = mirvane::AsMessageForm(Form)) boxes.push_back(m->Message());
        // The IDE closes the project while the box is up, and ticks come.
        f->Host().CloseProject();
        for (int i = 0; i < 10; ++i) {
            Expert->Tick();
            Application->ProcessMessages();
        }
        trackedDuringBox = Expert->CurrentProject.empty();
        Form->SetModalResult(mrOk);
    });
    Expert->Track([&] {
        Expert->ShowWhenSettled("settings failed");
        stepDone = true;
    });
    ASSERT_EQ(boxes.size(), 1u) << Reports();
    EXPECT_EQ(boxes[0], "settings failed");
    EXPECT_TRUE(stepDone);
    EXPECT_FALSE(trackedDuringBox) << "a step ran inside the box";
    Settle();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Expert->CurrentProject.empty());
    EXPECT_EQ(Manager->ProjectClasses->Count(), 0);
    EXPECT_TRUE(Runs().empty()) << Reports();
}

TEST_F(NotifiersTest, ATickOrNotificationUnderAModelHoldRunsOnceTheHoldEnds) {
    Open();
    Runs();
    const std::string unit = f->File("Commands.cpp");
    ASSERT_TRUE(f->Host().OpenFile(unit));
    {
        TModelHoldGuard hold(Manager->ProjectClasses->Hold);
        ASSERT_TRUE(f->Host().SaveFile(unit));
        ASSERT_TRUE(f->Host().CloseProject());
        Expert->Tick();
        EXPECT_FALSE(Expert->CurrentProject.empty()) << "tracked under a hold";
        EXPECT_TRUE(Runs().empty());
    }
    Expert->Tick();
    ASSERT_TRUE(Wait());
    EXPECT_TRUE(Expert->CurrentProject.empty());
    EXPECT_EQ(Manager->ProjectClasses->Count(), 0);
}

// Closes the project from inside a module notification of the project.
class TClosingNotifier : public TIModuleNotifier {
public:
    explicit TClosingNotifier(idehost::TIdeHost* AHost) : Host(AHost) {}
    void Notify(TNotifyCode Code) override {
        if (Code == ncAfterSave && !Done) {
            Done = true;
            Host->CloseProject();
        }
    }
    void ComponentRenamed(void*, const std::string&, const std::string&) override {}
    idehost::TIdeHost* Host;
    bool Done = false;
};

TEST_F(NotifiersTest, ClosingTheProjectFromInsideANotifierCallbackIsClean) {
    Open();
    const std::string unit = f->File("Commands.cpp");
    ASSERT_TRUE(f->Host().OpenFile(unit));
    // The add-in's project notifier comes first: the save re-opens the
    // project in place (releasing that notifier inside its own call), then
    // this one closes the project in the same dispatch.
    auto* closer = new TClosingNotifier(&f->Host());
    mirvane::InterfacePtr<TIModuleInterface> module(ToolServices->GetModuleInterface(f->ProjectFile()));
    ASSERT_TRUE(module);
    ASSERT_TRUE(module->AddNotifier(closer));
    ASSERT_TRUE(f->Host().SaveProject());
    EXPECT_TRUE(closer->Done);
    Settle();
    EXPECT_TRUE(f->Host().ProjectName().empty());
    EXPECT_TRUE(Expert->CurrentProject.empty());
    EXPECT_EQ(Expert->ProjectNotifier, nullptr);
    EXPECT_EQ(Manager->ProjectClasses->Count(), 0);
    EXPECT_EQ(Expert->ModuleList->Files->Count(), 0);
    module->RemoveNotifier(closer);
    TInterface::Free(closer);
}

TEST_F(NotifiersTest, ClosingThePrivateExternalsProjectLeavesTheSharedFileAloneAndReloadsIt) {
    namespace fs = std::filesystem;
    // The shared model and the project's own, each with a class of its own.
    const std::string shared = f->Dir().file("external.cinfo");
    {
        TClasslist classes;
        TFilesList files;
        classes.AddClass("TShared", 1)->SetFileName(f->Dir().file("Shared.h"));
        files.AddFile(f->Dir().file("Shared.h"));
        SaveClassInfoFile(shared, &classes, &files);
    }
    const std::string sharedBytes = mirvane::test::ReadFileBytes(shared);
    Settings->UseExternals = true;
    Settings->SaveExternals = true;
    Settings->ClassInfoFile = shared;
    Manager->LoadClassInfoFile(shared);
    ASSERT_NE(Manager->ExternalClasses->FindClass("TShared"), nullptr);
    Open();
    TCurrentProjectSettings* project = Settings->ProjectSettings.get();
    {
        TClasslist classes;
        TFilesList files;
        classes.AddClass("TPrivate", 1)->SetFileName(f->File("Private.h"));
        classes.AddClass("TOther", 1)->SetFileName(f->File("Other.h"));
        files.AddFile(f->File("Private.h"));
        files.AddFile(f->File("Other.h"));
        SaveClassInfoFile(mirvane::HostPath(project->ClassInfoFileName()), &classes, &files);
    }
    project->UseProjectExternals = true;
    Manager->LoadClassInfoFile(project->ClassInfoFileName());
    ASSERT_NE(Manager->ExternalClasses->FindClass("TPrivate"), nullptr);
    // An automatic save while the project is open goes to its own file.
    Manager->RemoveFile(f->File("Other.h"), false);
    EXPECT_EQ(mirvane::test::ReadFileBytes(shared), sharedBytes);
    ASSERT_TRUE(f->Host().CloseProject());
    Settle();
    EXPECT_EQ(mirvane::test::ReadFileBytes(shared), sharedBytes);
    EXPECT_NE(Manager->ExternalClasses->FindClass("TShared"), nullptr);
    EXPECT_EQ(Manager->ExternalClasses->FindClass("TPrivate"), nullptr);
    // A save now writes the shared model into the shared file.
    Manager->RemoveFile(f->Dir().file("Nothing.h"), false);
    TClasslist reread;
    TFilesList rereadFiles;
    LoadClassInfoFile(shared, &reread, &rereadFiles);
    EXPECT_NE(reread.FindClass("TShared"), nullptr);
    EXPECT_EQ(reread.FindClass("TPrivate"), nullptr);
}

TEST(FileIdentity, NamesAreOneFileOnlyWhenTheirPathsAreEqualAfterNormalising) {
    struct Case {
        const char* A;
        const char* B;
        bool Same;
    } cases[] = {
        {"/p/Unit.cpp", "/p/Unit.cpp", true},
        {"/p/./Unit.cpp", "/p/Unit.cpp", true},
        {"/p/sub/../Unit.cpp", "/p/Unit.cpp", true},
        {"\\p\\Unit.cpp", "/p/Unit.cpp", true},
        {"/p//Unit.cpp", "/p/Unit.cpp", true},
        {"/p/Unit.cpp", "/p/unit.cpp", false},
        {"/p/Unit.cpp", "/q/Unit.cpp", false},
        {"", "", true},
        {"", "/p/Unit.cpp", false},
    };
    for (const Case& c : cases) EXPECT_EQ(mirvane::tracking::SameFile(c.A, c.B), c.Same) << c.A << " | " << c.B;
}

TEST(FileIdentity, TwoFilesThatDifferInCaseStayTwoAndDriveNamesMapHere) {
    mirvane::test::TempDir dir;
    std::ofstream(dir.file("Unit.h")) << "a";
    std::ofstream(dir.file("unit.h")) << "b";
    EXPECT_FALSE(mirvane::tracking::SameFile(dir.file("Unit.h"), dir.file("unit.h")));
    EXPECT_TRUE(mirvane::tracking::SameFile("C:\\x\\y.cpp", mirvane::NativePath("C:\\x\\y.cpp")));
}

}  // namespace
