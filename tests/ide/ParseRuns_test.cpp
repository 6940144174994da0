// The add-in loaded into the simulated IDE as an expert (libmirvol.so, the
// library this program links, so its globals are at hand): the project the
// IDE opens is parsed in background runs, saved and closed mid-run, and its
// results reach the windows in the order the model rules ask for. The parse
// entry of the runs is replaced where a test needs a slow, blocking or
// failing parse.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/GeneratedProject.h"
#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/DomainList.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/FilesList.h"
#include "core/model/IncludeFilesList.h"
#include "core/model/MethodDescriptionList.h"
#include "core/model/ModelDump.h"
#include "core/project/CurrentProjectSettings.h"
#include "core/project/MVSettings.h"
#include "core/source/ParserThread.h"
#include "ide/Expert.h"
#include "ide/MVManager.h"
#include "ide/MVManagerThread.h"
#include "idehost/HostScript.h"
#include "support/AddInHost.h"
#include "support/HostFixture.h"
#include "support/Latch.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "win/Kernel.h"
#include "win/SyncQueue.h"

namespace {

using mirvane::runs::SetRunParseEntry;
using mirvane::runs::TRunParseEntry;
using mirvane::test::HostFixture;
namespace idehost = mirvane::idehost;

int StaleCount(TClasslist* L) {
    int n = 0;
    for (int i = 0; i < L->Count(); ++i) n += L->Items(i)->Valid == 0;
    return n;
}

// Logs every broadcast with the model as it is at that moment: classes in
// the list and how many of them are stale.
class TRunRecorder : public TCustomDisplayForm {
public:
    TRunRecorder(TComponent* AOwner, std::vector<std::string>* ALog) : TCustomDisplayForm(AOwner), Log(ALog) {}
    void ParseProgress(TClasslist* L, std::string Name, int32_t Current, int32_t Total) override {
        Log->push_back("ParseProgress " + Name + " " + std::to_string(Current) + "/" + std::to_string(Total) + " " +
                       State(L));
    }
    void ClassListCleared(TClasslist* L) override { Log->push_back("ClassListCleared " + State(L)); }
    void FilesListCleared(TFilesList* F) override { Log->push_back("FilesListCleared " + std::to_string(F->Count())); }
    void ClassListChanged(TClasslist* L, std::string FileName) override {
        Log->push_back("ClassListChanged [" + ExtractFileName(FileName) + "] " + State(L));
    }
    void FilesListChanged(TFilesList* F, std::string FileName) override {
        Log->push_back("FilesListChanged [" + ExtractFileName(FileName) + "] " + std::to_string(F->Count()));
    }
    void ClassesRemoved(TClasslist* L, std::string) override { Log->push_back("ClassesRemoved " + State(L)); }
    void FilesRemoved(TFilesList* F) override { Log->push_back("FilesRemoved " + std::to_string(F->Count())); }
    void BeginUpdate(TClasslist* L) override { Log->push_back("BeginUpdate " + State(L)); }
    void EndUpdate(TClasslist* L) override { Log->push_back("EndUpdate " + State(L)); }
    static std::string State(TClasslist* L) {
        return std::to_string(L->Count()) + "c" + std::to_string(StaleCount(L)) + "s";
    }
    std::vector<std::string>* Log;
};

using mirvane::test::Latch;

TRunParseEntry RealParse() {
    return [](TClasslist* C, const std::string& F, TStrings* Found, TStrings* Skip, TStrings* Dirs) {
        ParseFileInThread(C, F, Found, Skip, Dirs);
    };
}

class ParseRunsTest : public mirvane::test::AddInHostTest {
protected:
    void SetUp() override {
        StartAddIn(traceRuns);
        if (HasFatalFailure()) return;
        recorder = mirvane::Make<TRunRecorder>(Application, &log);
        Manager->Forms->Add(recorder);
    }
    void Open() { ASSERT_TRUE(f->Host().OpenProject(f->ProjectFile())); }
    std::string ModelDump() const {
        return mirvane::model::TModelDump(Manager->ProjectClasses.get(), ExpandFileName(f->ProjectFolder())).Text();
    }
    std::string MvdumpOfProject() const {
        mirvane::test::ToolRun r = mirvane::test::RunTool("mvdump", {f->ProjectFile()}, f->ProjectFolder());
        EXPECT_EQ(r.Exit, 0) << r.Err;
        return r.Out;
    }
    // Blocks each parse at the latch; the first file the run reaches waits.
    void BlockParses() {
        latch = std::make_unique<Latch>();
        Latch* l = latch.get();
        TRunParseEntry real = RealParse();
        SetRunParseEntry([l, real](TClasslist* C, const std::string& F, TStrings* Found, TStrings* Skip,
                                   TStrings* Dirs) {
            l->Wait();
            real(C, F, Found, Skip, Dirs);
        });
    }
    void WaitUntilBlocked() {
        for (int i = 0; i < 5000 && latch->Waiting.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GT(latch->Waiting.load(), 0);
    }
    int Count(const std::string& Prefix) const {
        int n = 0;
        for (const std::string& l : log) n += l.rfind(Prefix, 0) == 0;
        return n;
    }
    std::string Joined() const {
        std::string s;
        for (const std::string& l : log) s += l + "\n";
        return s;
    }

    void SaveHeaderAndProjectKeepsTheOtherClasses(const std::function<void()>& AfterOpen,
                                                  const std::function<void()>& BeforeProjectSave);

    static std::map<std::string, TClassDescription*> ClassesByName(TClasslist* Model) {
        std::map<std::string, TClassDescription*> classes;
        for (int i = 0; i < Model->Count(); ++i) classes[Model->Items(i)->Name] = Model->Items(i);
        return classes;
    }
    // Hands in a single-file run's completion for File (Run may be nil),
    // then compares the model's classes with Before and takes the marks
    // off again.
    void CompleteFileRunKeeps(TMVManagerThread* Run, const std::string& File,
                              const std::map<std::string, TClassDescription*>& Before) {
        TClasslist* model = Manager->ProjectClasses.get();
        TStringList done;
        done.Add(File);
        Manager->ParseThreadDone(Run, &done, model, Manager->ProjectFiles.get(), false,
                                 Settings->ProjectSettings->ProjectName());
        ASSERT_TRUE(Wait());
        EXPECT_EQ(ClassesByName(model), Before);
        TModelLock lock(model);
        model->MarkFile("", 1);
    }

    bool traceRuns = false;
    TRunRecorder* recorder = nullptr;
    std::vector<std::string> log;
};

TEST_F(ParseRunsTest, OpeningTheProjectGivesTheModelThatMvdumpPrints) {
    Open();
    ASSERT_TRUE(Wait());
    EXPECT_EQ(ModelDump(), MvdumpOfProject());
    // The run's end reaches the windows in one bracket, the stale classes
    // announced before they go and the new list after.
    const std::string text = Joined();
    size_t begin = text.find("BeginUpdate");
    size_t removed = text.find("ClassesRemoved", begin);
    size_t changed = text.find("ClassListChanged []", removed);
    size_t end = text.find("EndUpdate", changed);
    ASSERT_NE(begin, std::string::npos) << text;
    EXPECT_NE(removed, std::string::npos) << text;
    EXPECT_NE(changed, std::string::npos) << text;
    EXPECT_NE(end, std::string::npos) << text;
    EXPECT_EQ(Count("ParseProgress Sketchpad 0/"), 1) << text;
    EXPECT_EQ(log.back().rfind("EndUpdate ", 0), 0u) << text;
    EXPECT_EQ(StaleCount(Manager->ProjectClasses.get()), 0);
}

// A project whose headers form one include cycle through all its units
// (each unit's header includes the next unit's, the last one the first's):
// the first unit's parse follows the cycle round once, every later unit
// finds its header parsed already, and the run ends. The whole-project run
// of a project saved again does the same.
TEST_F(ParseRunsTest, HeadersInOneIncludeCycleThroughAllUnitsAreParsedOncePerRun) {
    constexpr int kUnits = 400;
    mirvane::test::TempDir dir;
    const mirvane::bench::TGeneratedProject project(dir.path() / "cycle", kUnits, "Cycle", {1, 1, 1, true});
    std::mutex loadsMutex;
    std::map<std::string, int> loads;
    mirvane::parsethreads::SetParseFaultHook([&](mirvane::parsethreads::TParseStep Step, const std::string& Name) {
        if (Step != mirvane::parsethreads::TParseStep::LoadFile) return;
        std::lock_guard<std::mutex> guard(loadsMutex);
        ++loads[ExtractFileName(Name)];
    });
    struct ResetHook {
        ~ResetHook() { mirvane::parsethreads::SetParseFaultHook(nullptr); }
    } resetHook;
    auto expectEachParsedOnce = [&](const char* Run) {
        std::lock_guard<std::mutex> guard(loadsMutex);
        EXPECT_EQ(loads.size(), static_cast<size_t>(2 * kUnits + 1)) << Run;  // the units, headers, project source
        for (const auto& [name, count] : loads) EXPECT_EQ(count, 1) << Run << ": " << name;
        loads.clear();
    };

    ASSERT_TRUE(f->Host().OpenProject(project.ProjectFile()));
    ASSERT_TRUE(Wait());
    expectEachParsedOnce("open");
    TClasslist* model = Manager->ProjectClasses.get();
    EXPECT_EQ(model->Count(), kUnits);
    EXPECT_EQ(StaleCount(model), 0);
    // The first unit pulled in the whole cycle; another only its own header.
    const std::vector<std::string>& units = project.Units();
    TIncludeUnit* first = model->Includes->Find(units[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Count(), kUnits);
    TIncludeUnit* other = model->Includes->Find(units[7]);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->Count(), 1);
    EXPECT_EQ(ExtractFileName(other->Get(0)), "Unit7.h");

    ASSERT_TRUE(f->Host().SaveProject());
    ASSERT_TRUE(Wait());
    expectEachParsedOnce("save");
    EXPECT_EQ(model->Count(), kUnits);
    EXPECT_EQ(StaleCount(model), 0);
}

// Saves Shapes.h with a new field of TShape and then the project; every
// other class keeps its object and its members. AfterOpen runs once the
// open's run is done, BeforeProjectSave between the two saves.
void ParseRunsTest::SaveHeaderAndProjectKeepsTheOtherClasses(const std::function<void()>& AfterOpen,
                                                             const std::function<void()>& BeforeProjectSave) {
    Open();
    ASSERT_TRUE(Wait());
    if (AfterOpen) AfterOpen();
    TClasslist* model = Manager->ProjectClasses.get();
    std::map<std::string, TClassDescription*> before;
    std::map<std::string, std::vector<TObject*>> members;
    for (int i = 0; i < model->Count(); ++i) {
        TClassDescription* c = model->Items(i);
        before[c->Name] = c;
        for (int j = 0; j < c->Fields->Count(); ++j) members[c->Name].push_back(c->Fields->Items(j));
        for (int j = 0; j < c->Methods->Count(); ++j) members[c->Name].push_back(c->Methods->Items(j));
    }
    ASSERT_TRUE(before.count("TShape"));
    const std::string header = f->File("Shapes/Shapes.h");
    ASSERT_TRUE(f->Host().OpenFile(header));
    std::string text = f->Host().BufferText(header);
    size_t at = text.find("    int FTag;");
    ASSERT_NE(at, std::string::npos);
    text.insert(at, "    int FLayer;\r\n");
    f->Host().Buffer(header)->Change(text);
    ASSERT_TRUE(f->Host().SaveFile(header));
    if (BeforeProjectSave) BeforeProjectSave();
    ASSERT_TRUE(f->Host().SaveProject());
    ASSERT_TRUE(Wait());
    EXPECT_EQ(ModelDump(), MvdumpOfProject());
    for (int i = 0; i < model->Count(); ++i) {
        TClassDescription* c = model->Items(i);
        ASSERT_TRUE(before.count(c->Name)) << c->Name;
        EXPECT_EQ(before[c->Name], c) << c->Name << " is a new object";
        if (c->Name == "TShape") {
            EXPECT_NE(c->Fields->FindField("FLayer"), nullptr);
            continue;
        }
        std::vector<TObject*> now;
        for (int j = 0; j < c->Fields->Count(); ++j) now.push_back(c->Fields->Items(j));
        for (int j = 0; j < c->Methods->Count(); ++j) now.push_back(c->Methods->Items(j));
        EXPECT_EQ(now, members[c->Name]) << c->Name;
    }
}

TEST_F(ParseRunsTest, SavingAChangedHeaderAndTheProjectChangesOnlyThatClass) {
    SaveHeaderAndProjectKeepsTheOtherClasses(nullptr, nullptr);
}

// A single file's run whose completion reaches the main thread after a
// project save marked the whole model for its full run (and before that run
// found the classes again) sweeps only its own file's stale classes: the
// others are the full run's to find again, not to lose.
TEST_F(ParseRunsTest, AFileRunEndingAfterAFullRunMarkedTheModelSweepsOnlyItsOwnFile) {
    Open();
    ASSERT_TRUE(Wait());
    TClasslist* model = Manager->ProjectClasses.get();
    const std::string header = ExpandFileName(f->File("Shapes/Shapes.h"));
    const auto before = ClassesByName(model);
    int inHeader = 0;
    for (int i = 0; i < model->Count(); ++i) inHeader += SameText(model->Items(i)->FileName(), header);
    ASSERT_GT(inHeader, 0);
    ASSERT_LT(inHeader, model->Count());
    {
        TModelLock lock(model);
        model->MarkFile("", 0);      // the full run's mark
        model->MarkFile(header, 1);  // the header's run found its classes again
    }
    CompleteFileRunKeeps(nullptr, header, before);
}

// The same run's completion when its parse came before the full run's mark:
// the header's classes it found are stale again, and they are the full
// run's to find, not this run's to free.
TEST_F(ParseRunsTest, AFileRunThatParsedBeforeAFullRunMarkedTheModelFreesNothing) {
    Open();
    ASSERT_TRUE(Wait());
    TClasslist* model = Manager->ProjectClasses.get();
    const std::string header = ExpandFileName(f->File("Shapes/Shapes.h"));
    const auto before = ClassesByName(model);
    TStringList files;
    files.Add(header);
    auto* run = new TMVManagerThread(Settings->ProjectSettings->ProjectName(), model, Manager->ProjectFiles.get(),
                                     false, &files, nullptr, nullptr);
    {
        TModelLock lock(model);
        run->WholeMarksAtParse = model->WholeMarks;  // the header's parse
        model->MarkFile("", 0);                      // then the full run's mark
    }
    std::unique_ptr<TMVManagerThread> never(run);  // never started
    CompleteFileRunKeeps(run, header, before);
}

TEST_F(ParseRunsTest, SavingTheProjectMidRunAppliesBothRunsInTurn) {
    BlockParses();
    Open();
    WaitUntilBlocked();
    // The save's parse waits for the model lock, which the blocked run
    // holds.
    std::thread opener([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        latch->Release();
    });
    ASSERT_TRUE(f->Host().SaveProject());
    opener.join();
    ASSERT_TRUE(Wait());
    const std::string text = Joined();
    EXPECT_EQ(Count("EndUpdate"), 2) << text;
    EXPECT_EQ(Count("ParseProgress Sketchpad 0/"), 2) << text;
    EXPECT_EQ(ModelDump(), MvdumpOfProject());
}

TEST_F(ParseRunsTest, ClosingTheProjectMidRunLeavesAnEmptyModelAndNoLaterBroadcast) {
    BlockParses();
    Open();
    WaitUntilBlocked();
    // Closing waits for the model lock, which the blocked run holds.
    std::thread opener([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        latch->Release();
    });
    ASSERT_TRUE(f->Host().CloseProject());
    opener.join();
    size_t atClose = log.size();
    ASSERT_TRUE(Wait());
    EXPECT_EQ(log.size(), atClose) << Joined();
    EXPECT_EQ(Manager->ProjectClasses->Count(), 0);
    EXPECT_EQ(Manager->ProjectFiles->Count(), 0);
    EXPECT_EQ(Count("EndUpdate"), 0) << Joined();
}

TEST_F(ParseRunsTest, QuittingMidRunNeitherHangsNorLeavesTheRunOnFreedModels) {
    std::atomic<int> parsed{0};
    TRunParseEntry real = RealParse();
    SetRunParseEntry([&parsed, real](TClasslist* C, const std::string& F, TStrings* Found, TStrings* Skip,
                                     TStrings* Dirs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        real(C, F, Found, Skip, Dirs);
        ++parsed;
    });
    Open();
    f->Shutdown();
    EXPECT_EQ(Manager, nullptr);
    EXPECT_EQ(Expert, nullptr);
    EXPECT_TRUE(mirvane::WaitForLiveThreads(10000));
    EXPECT_LT(parsed.load(), 5) << "the run went on after the cancel";
}

TEST_F(ParseRunsTest, ASingleFileRunNamesItsFileOnlyWhenItPulledInNoIncludes) {
    Open();
    ASSERT_TRUE(Wait());
    struct Case {
        const char* File;
        bool Includes;
    };
    for (const Case& c : {Case{"Shapes/Shapes.cpp", true}, Case{"Shapes/Shapes.h", false}}) {
        SCOPED_TRACE(c.File);
        log.clear();
        Manager->ReparseFile(f->File(c.File));
        ASSERT_TRUE(Wait());
        const std::string text = Joined();
        if (c.Includes) {
            EXPECT_EQ(Count("ParseProgress  "), 1) << text;
            EXPECT_EQ(Count("ClassListChanged [] "), 1) << text;
        } else {
            EXPECT_EQ(Count("ParseProgress"), 0) << text;
            EXPECT_EQ(Count("ClassListChanged [Shapes.h] "), 1) << text;
        }
        EXPECT_EQ(Count("BeginUpdate"), 1) << text;
        EXPECT_EQ(Count("EndUpdate"), 1) << text;
        EXPECT_EQ(ModelDump(), MvdumpOfProject());
    }
}

TEST_F(ParseRunsTest, AnExcludedFileKeepsNoClasses) {
    Open();
    ASSERT_TRUE(Wait());
    ASSERT_NE(Manager->ProjectClasses->FindClass("TPalette"), nullptr);
    Settings->ProjectSettings->ExcludeList->Add(ExpandFileName(f->File("Palette.pas")));
    Manager->ReparseAll();
    ASSERT_TRUE(Wait());
    EXPECT_EQ(Manager->ProjectClasses->FindClass("TPalette"), nullptr);
    EXPECT_EQ(StaleCount(Manager->ProjectClasses.get()), 0);
    EXPECT_NE(Manager->ProjectClasses->FindClass("TShape"), nullptr);
}

TEST_F(ParseRunsTest, AnExcludedHeaderThatOtherUnitsIncludeKeepsNoClasses) {
    Open();
    ASSERT_TRUE(Wait());
    ASSERT_NE(Manager->ProjectClasses->FindClass("TShape"), nullptr);
    // Commands.h and MainForm.h include it before its own turn comes.
    Settings->ProjectSettings->ExcludeList->Add(ExpandFileName(f->File("Shapes/Shapes.h")));
    Manager->ReparseAll();
    ASSERT_TRUE(Wait());
    for (const char* gone : {"TShape", "TRectShape", "TEllipseShape", "TPolygonShape", "TShapeList"})
        EXPECT_EQ(Manager->ProjectClasses->FindClass(gone), nullptr) << gone;
    EXPECT_EQ(StaleCount(Manager->ProjectClasses.get()), 0);
    EXPECT_NE(Manager->ProjectClasses->FindClass("TCommand"), nullptr);
    EXPECT_NE(Manager->ProjectClasses->FindClass("TMainForm"), nullptr);
    // Taken off the list, the next run reads it again.
    Settings->ProjectSettings->ExcludeList->Clear();
    Manager->ReparseAll();
    ASSERT_TRUE(Wait());
    EXPECT_NE(Manager->ProjectClasses->FindClass("TShape"), nullptr);
}

TEST_F(ParseRunsTest, ReparsingEveryFileKeepsUnitsThatAnEarlierUnitIncluded) {
    Open();
    ASSERT_TRUE(Wait());
    const std::string expected = MvdumpOfProject();
    // The file list holds the includes too: a header is parsed as an
    // include of its unit first, then comes as a file of the run; the
    // Pascal include file comes first, before the unit that includes it.
    Manager->ReparseAll();
    ASSERT_TRUE(Wait());
    EXPECT_EQ(ModelDump(), expected);
}

TEST_F(ParseRunsTest, ACompletionAfterTheProjectWasRenamedSweepsInsideTheBracket) {
    BlockParses();
    Open();
    WaitUntilBlocked();
    Manager->SetCurrentProject(f->File("Renamed.bpr"));
    log.clear();
    latch->Release();
    ASSERT_TRUE(Wait());
    const std::string text = Joined();
    ASSERT_EQ(Count("BeginUpdate"), 1) << text;
    EXPECT_EQ(log.front().rfind("BeginUpdate", 0), 0u) << text;
    EXPECT_EQ(Count("ClassesRemoved"), 1) << text;
    EXPECT_EQ(Count("ClassListChanged"), 1) << text;
    EXPECT_EQ(log.back().rfind("EndUpdate 0c0s", 0), 0u) << text;
}

TEST_F(ParseRunsTest, ADamagedDomainFileIsReportedOnceTheModelIsUnlockedAndTheRunStillStarts) {
    // A domain file whose count runs past its end.
    const std::string domains = f->File("Sketchpad.domain");
    {
        TClasslist model;
        model.Domains->SaveToFile(domains);
        std::string bytes = mirvane::test::ReadFileBytes(domains);
        ASSERT_GE(bytes.size(), 4u);
        bytes.replace(bytes.size() - 4, 4, "\xff\xff\xff\x7f");
        std::ofstream(domains, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::vector<std::string> messages;
    bool lockedDuringMessage = true;
    mirvane::AddModalAnswer("", [&](TCustomForm* Form) {
        if (auto* m = mirvane::AsMessageForm(Form)) messages.push_back(m->Message());
        // A run may hold the lock a moment; the main thread, waiting here,
        // must not.
        std::thread other([&] {
            for (int i = 0; i < 2000 && lockedDuringMessage; ++i) {
                if (Manager->ProjectClasses->TryLock()) {
                    lockedDuringMessage = false;
                    Manager->ProjectClasses->Unlock();
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        });
        other.join();
        Form->SetModalResult(mrOk);
    });
    Open();
    ASSERT_TRUE(Wait());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("The domain information file for project Sketchpad could not be loaded", 0), 0u)
        << messages[0];
    EXPECT_FALSE(lockedDuringMessage);
    EXPECT_EQ(ModelDump(), MvdumpOfProject());
}

// A window whose ClassesRemoved fails once.
class TFailingForm : public TCustomDisplayForm {
public:
    using TCustomDisplayForm::TCustomDisplayForm;
    void ClassesRemoved(TClasslist*, std::string) override {
        if (Fail) {
            Fail = false;
            throw Exception("window failed");
        }
    }
    bool Fail = true;
};

TEST_F(ParseRunsTest, ACompletionThatFailsStillEndsTheBracketAndReleasesTheLock) {
    // Broadcasts reach the newest window first: the recorder, then this one.
    Manager->Forms->Remove(recorder);
    Manager->Forms->Add(mirvane::Make<TFailingForm>(Application));
    Manager->Forms->Add(recorder);
    Open();
    ASSERT_TRUE(Wait());
    const std::string text = Joined();
    ASSERT_EQ(Count("BeginUpdate"), 1) << text;
    EXPECT_EQ(Count("EndUpdate"), 1) << text;
    EXPECT_EQ(Count("ClassListChanged"), 0) << text;
    ASSERT_TRUE(Manager->ProjectClasses->TryLock()) << "the completion kept the lock";
    Manager->ProjectClasses->Unlock();
    // The next run sweeps what the failed one left stale.
    ASSERT_TRUE(f->Host().SaveProject());
    ASSERT_TRUE(Wait());
    EXPECT_EQ(ModelDump(), MvdumpOfProject());
}

TEST_F(ParseRunsTest, FilesLeftOutOfARunAreAnnouncedBeforeTheyGoAndTheNewListAfter) {
    Open();
    ASSERT_TRUE(Wait());
    const int before = Manager->ProjectFiles->Count();
    TStringList units;
    units.Add(f->File("Shapes/Shapes.cpp"));
    log.clear();
    Manager->ParseProject(&units);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "FilesRemoved " + std::to_string(before)) << Joined();
    EXPECT_EQ(log[1], "FilesListChanged [] 1") << Joined();
    ASSERT_TRUE(Wait());
    EXPECT_EQ(Manager->ProjectClasses->FindClass("TCommand"), nullptr);
    EXPECT_NE(Manager->ProjectClasses->FindClass("TShape"), nullptr);
}

TEST_F(ParseRunsTest, AFailingParseReleasesTheLockAndDeliversNothing) {
    SetRunParseEntry([](TClasslist*, const std::string&, TStrings*, TStrings*, TStrings*) {
        throw Exception("disk gone");
    });
    Open();
    ASSERT_TRUE(Wait());
    EXPECT_EQ(Count("EndUpdate"), 0) << Joined();
    ASSERT_TRUE(Manager->ProjectClasses->TryLock()) << "the run kept the lock";
    Manager->ProjectClasses->Unlock();
    // The next run works.
    SetRunParseEntry(nullptr);
    ASSERT_TRUE(f->Host().SaveProject());
    ASSERT_TRUE(Wait());
    EXPECT_EQ(ModelDump(), MvdumpOfProject());
}

TEST_F(ParseRunsTest, ASweepThatAHoldDefersRunsWhenTheHoldEnds) {
    Open();
    ASSERT_TRUE(Wait());
    TClasslist* model = Manager->ProjectClasses.get();
    // A class no file declares: the next run's sweep frees it.
    TClassDescription* ghost = model->AddClass("TGhost", 1);
    ghost->SetFileName(f->File("Commands.h"));
    {
        TModelHoldGuard hold(model->Hold);
        log.clear();
        Manager->ReparseFile(f->File("Commands.cpp"));
        ASSERT_TRUE(Wait());
        EXPECT_EQ(model->FindClass("TGhost"), ghost) << "freed under a hold";
        EXPECT_EQ(Count("EndUpdate"), 0) << Joined();
    }
    EXPECT_EQ(model->FindClass("TGhost"), nullptr);
    EXPECT_EQ(Count("EndUpdate"), 1) << Joined();
}

TEST_F(ParseRunsTest, ACancelStopsARunStillWaitingForTheLock) {
    Open();
    ASSERT_TRUE(Wait());
    TClasslist* model = Manager->ProjectClasses.get();
    std::atomic<int> parses{0};
    SetRunParseEntry([&parses](TClasslist*, const std::string&, TStrings*, TStrings*, TStrings*) { ++parses; });
    // Another thread holds the model lock while the run starts.
    std::atomic<bool> holding{false}, release{false};
    std::thread holder([&] {
        TModelLock lock(model);
        holding = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!holding) std::this_thread::yield();
    TStringList files;
    files.Add(f->File("Commands.cpp"));
    log.clear();
    Manager->StartParseThread("Sketchpad", model, Manager->ProjectFiles.get(), false, &files);
    EXPECT_TRUE(Manager->Threads->HasStartedRuns());
    Manager->Threads->CancelAll();
    release = true;
    holder.join();
    ASSERT_TRUE(Wait());
    EXPECT_FALSE(Manager->Threads->HasStartedRuns());
    EXPECT_EQ(parses.load(), 0);
    EXPECT_TRUE(log.empty()) << Joined();
}

class TracedRunsTest : public ParseRunsTest {
protected:
    TracedRunsTest() { traceRuns = true; }
};

TEST_F(TracedRunsTest, TheHostReportsEachRunTheAddInStarts) {
    Open();
    ASSERT_TRUE(Wait());
    Manager->ReparseFile(f->File("Commands.cpp"));
    ASSERT_TRUE(Wait());
    std::vector<std::string> runs;
    for (const std::string& m : f->Host().Messages())
        if (m.rfind("Mirvane parse run: ", 0) == 0) runs.push_back(m);
    ASSERT_EQ(runs.size(), 2u) << Reports();
    EXPECT_EQ(runs[0], "Mirvane parse run: full, 5 files");
    EXPECT_EQ(runs[1], "Mirvane parse run: " + f->File("Commands.cpp"));
}

// ---------------------------------------------------------------------------

TEST(RunFolders, IncludeFoldersAreSortedWithoutCaseAndDropOnlyExactTwins) {
    struct Case {
        std::vector<std::string> In, Out;
    } cases[] = {
        {{"b", "A", "a"}, {"A", "a", "b"}},
        {{"/src/Inc", "/src/inc", "/src/Inc"}, {"/src/Inc", "/src/inc"}},
        {{"z", "y", "z", "x"}, {"x", "y", "z"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        TStringList list;
        for (const std::string& s : c.In) list.Add(s);
        mirvane::runs::SortFolders(list);
        std::vector<std::string> out;
        for (int i = 0; i < list.Count(); ++i) out.push_back(list.Get(i));
        EXPECT_EQ(out, c.Out);
    }
}

TEST(RunFolders, TheDoneListKeepsNamesThatDifferInLetterCase) {
    TStringList done;
    for (const char* name : {"/p/Unit.h", "/p/unit.h", "/p/Unit.h"}) mirvane::runs::AddExact(done, name);
    ASSERT_EQ(done.Count(), 2);
    EXPECT_EQ(done.Get(0), "/p/Unit.h");
    EXPECT_EQ(done.Get(1), "/p/unit.h");
}

}  // namespace
