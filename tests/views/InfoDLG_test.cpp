// The info popup over hand-built models: the rows of every page, the file
// page on disk, the "..." reference across the models, placement on the
// screen, the lock with its keys and deactivation, a model held by a parse
// run, and the manager's one popup.
#include "views/InfoDLG.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/DomainList.h"
#include "core/model/FieldDescription.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/FilesList.h"
#include "core/model/MethodDescription.h"
#include "core/model/MethodDescriptionList.h"
#include "core/project/MVSettings.h"
#include "ide/MVManager.h"
#include "integration/EIManager.h"
#include "support/Gui.h"
#include "support/HostFixture.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "tests/views/InfoDLG_test_fakes.h"
#include "vcl/Forms.h"
#include "win/WinHelp.h"

namespace {

using mirvane::test::FakeServices;
using mirvane::test::LockHolder;
using mirvane::test::RecordingView;

std::vector<std::string> Rows(TInfoDLG* d) {
    std::vector<std::string> rows;
    for (int i = 0; i < d->PropListView->Items()->Count(); ++i) {
        TListItem* item = d->PropListView->Items()->Item(i);
        rows.push_back(item->Caption() + "=" + item->SubItems()->Get(0));
    }
    return rows;
}

std::vector<TInfoDLG*> OpenPopups() {
    std::vector<TInfoDLG*> found;
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* d = dynamic_cast<TInfoDLG*>(Screen->CustomForms(i))) found.push_back(d);
    return found;
}

class InfoDLGTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<TMVSettings>("C:\\Builder\\bin\\bcb.exe");
        Settings = settings.get();
        Settings->ProjectSettings->SetProjectFile(dir.file("Sketchpad.bpr"));
        BuildModels();
        dlg = mirvane::Make<TInfoDLG>(Application);
        view = mirvane::Make<RecordingView>(Application);
        mirvane::ClearWinHelpCalls();
    }
    void TearDown() override {
        mirvane::ResetApplication();
        Settings = nullptr;
    }
    void BuildModels() {
        TClasslist& p = services.Project;
        shape = p.AddClass("TShape", lgCpp);
        shape->SetFileName("/home/dev/Sketchpad/Shapes/Shapes.h");
        shape->GetNestedClasses()->AddClass("TIterator", lgCpp);
        shape->GetNestedClasses()->AddClass("THandle", lgCpp);
        shape->Fields->AddField("FLeft", lgCpp, vsPrivate, "int");
        shape->Fields->AddField("FOwner", lgCpp, vsPrivate, "TComponent *");
        shape->Methods->AddMethod("Draw", nullptr, mkProcedure, vsPublic, "");
        rect = p.AddClass("TRectShape", lgCpp);
        rect->Ancestors->Add(vsPublic, "TShape");
        rect->SetFileName("/home/dev/Sketchpad/Shapes/Shapes.h");
        form = p.AddClass("TSketchForm", lgPascal);
        form->Ancestors->Add(vsPublic, "TForm");
        form->Fields->AddField("Owner", lgPascal, vsPublic, "TComponent");

        TClasslist& e = services.External;
        eform = e.AddClass("TForm", lgPascal);
        eform->SetFileName("C:\\Builder\\include\\vcl\\Forms.pas");
        ecomponent = e.AddClass("TComponent", lgPascal);
        TClassDescription* unknown = e.AddClass("IUnknown", lgPascal);
        unknown->Kind = ckInterface;
        unknown->Guid = "{00000000-0000-0000-C000-000000000046}";
    }
    TMethodDescription* AddPascalMethod(TClassDescription* Class, const std::string& Name, const std::string& Args,
                                        uint8_t Kind, uint16_t Directives, const std::string& Result = "") {
        TParameterList params(lgPascal);
        params.ParseText(Args);
        TMethodDescription* m = Class->Methods->AddMethod(Name, &params, Kind, vsPublic, Result);
        m->Directives = Directives;
        return m;
    }
    void Show(TObject* Object, TClasslist* List, TPoint At = TPoint(100, 100), TFilesList* Files = nullptr) {
        dlg->ShowInfo(Object, List, view, At, Files);
        mirvane::test::Pump();
    }

    mirvane::test::TestRegistry registry;
    mirvane::test::TempDir dir;
    FakeServices services;
    std::unique_ptr<TMVSettings> settings;
    TClassDescription* shape = nullptr;
    TClassDescription* rect = nullptr;
    TClassDescription* form = nullptr;
    TClassDescription* eform = nullptr;
    TClassDescription* ecomponent = nullptr;
    TInfoDLG* dlg = nullptr;
    RecordingView* view = nullptr;
};

// ---------------------------------------------------------------------------
// Pages

TEST_F(InfoDLGTest, AClassPageSplitsALinuxPathAndListsNestedClassesUnderOneCaption) {
    Show(shape, &services.Project);
    EXPECT_EQ(dlg->Caption(), "class properties");
    EXPECT_EQ(dlg->NameE->Text(), "TShape");
    EXPECT_EQ(dlg->tyL->Caption(), "Ancestors:");
    EXPECT_EQ(dlg->TypeE->Text(), "");
    EXPECT_EQ(Rows(dlg), (std::vector<std::string>{"declared in:=Shapes.h", "Path:=/home/dev/Sketchpad/Shapes/",
                                                   "nested Classes:=THandle", "=TIterator", "Fields:=2",
                                                   "Methods:=1"}));
    EXPECT_EQ(dlg->GlyphImages, dlg->ClassImageList);
    EXPECT_EQ(dlg->GlyphIndex, GetClassImageIndex(shape));
    EXPECT_TRUE(dlg->Visible());
}

TEST_F(InfoDLGTest, AnInterfaceShowsItsGuidAndADefaultAncestorStandsInForAnEmptyList) {
    TClassDescription* unknown = services.External.FindClass("IUnknown");
    unknown->DefaultAncestor = "IInterface";
    Show(unknown, &services.External);
    EXPECT_EQ(dlg->Caption(), "interface properties");
    EXPECT_EQ(dlg->TypeE->Text(), "IInterface");
    EXPECT_EQ(Rows(dlg).back(), "GUID:={00000000-0000-0000-C000-000000000046}");
}

TEST_F(InfoDLGTest, AMethodShowsArgumentsAndDirectivesEachCaptionedOnce) {
    TMethodDescription* m = AddPascalMethod(form, "Resize", "AWidth: Integer; AHeight: Integer; Redraw: Boolean",
                                            mkFunction, mdVirtual | mdOverload, "Boolean");
    Show(m, &services.Project);
    EXPECT_EQ(dlg->Caption(), "Method properties");
    EXPECT_EQ(dlg->NameE->Text(), "Resize");
    EXPECT_EQ(dlg->tyL->Caption(), "Type:");
    EXPECT_EQ(dlg->TypeE->Text(), "function");
    EXPECT_EQ(Rows(dlg),
              (std::vector<std::string>{"returns=Boolean", "Arguments=AWidth: Integer", "=AHeight: Integer",
                                        "=Redraw: Boolean", "Method directives=virtual", "=overload"}));
    EXPECT_FALSE(dlg->GotoRefBTN->Visible());
}

TEST_F(InfoDLGTest, AMessageHandlerGetsItsIdRowRightAfterTheMessageDirective) {
    TMethodDescription* m = AddPascalMethod(form, "WMPaint", "var Msg: TWMPaint", mkProcedure,
                                            mdMessage | mdOverride | mdStdcall);
    m->MessageName = "WM_PAINT";
    Show(m, &services.Project);
    EXPECT_EQ(Rows(dlg), (std::vector<std::string>{"Arguments=var Msg: TWMPaint", "Method directives=override",
                                                   "=message", "=ID: WM_PAINT", "=stdcall"}));
}

TEST_F(InfoDLGTest, AGlobalRoutineGetsTheRoutinePageWithItsFileNotTheMethodPage) {
    TParameterList params(lgPascal);
    params.ParseText("A, B: TColor");
    TProcDescription* r = services.Project.Routines->AddRoutine("BlendColors", &params, mkFunction, vsPublic, "TColor");
    r->SetFileName("/home/dev/Sketchpad/Palette.pas");
    Show(r, &services.Project);
    EXPECT_EQ(dlg->Caption(), "Routine properties");
    EXPECT_EQ(dlg->TypeE->Text(), "function");
    EXPECT_EQ(Rows(dlg), (std::vector<std::string>{"returns=TColor", "Arguments=A: TColor", "=B: TColor",
                                                   "declared in:=Palette.pas", "Path:=/home/dev/Sketchpad/"}));
}

TEST_F(InfoDLGTest, FieldsAndPropertiesShowTheirTypeAndOnlyTheDetailsThatAreSet) {
    TFieldDescription* plain = form->Fields->FindField("Owner");
    ASSERT_NE(plain, nullptr);
    Show(plain, &services.Project);
    EXPECT_EQ(dlg->Caption(), "Field properties");
    EXPECT_EQ(dlg->TypeE->Text(), "TComponent");
    EXPECT_TRUE(Rows(dlg).empty());

    TFieldDescription* prop = form->Fields->AddField("Items", lgPascal, vsPublished, "string");
    prop->IsProperty = 1;
    prop->PropertyInfo = std::make_unique<TPropertyDescription>();
    prop->PropertyInfo->Params = "Index: Integer";
    prop->PropertyInfo->Read = "GetItem";
    prop->PropertyInfo->Default = "";
    prop->PropertyInfo->Stored = "False";
    Show(prop, &services.Project);
    EXPECT_EQ(dlg->Caption(), "Property properties");
    EXPECT_EQ(Rows(dlg), (std::vector<std::string>{"Array=Index: Integer", "reads=GetItem", "stored=False"}));

    // A property without its property part reads as a field.
    prop->PropertyInfo.reset();
    Show(prop, &services.Project);
    EXPECT_EQ(dlg->Caption(), "Field properties");
}

TEST_F(InfoDLGTest, DomainsRoutineListsAndWholeClassListsHaveTheirPages) {
    TDomain* domain = services.Project.Domains->AddDomain("Shapes");
    domain->AddClass(shape);
    domain->AddClass(rect);
    Show(domain, &services.Project);
    EXPECT_EQ(dlg->Caption(), "Domain properties");
    EXPECT_EQ(dlg->tyL->Caption(), "Classes:");
    EXPECT_EQ(dlg->TypeE->Text(), "2");
    EXPECT_EQ(dlg->GlyphIndex, GetDomainImageIndex());
    EXPECT_EQ(Rows(dlg), (std::vector<std::string>{"Classes=TRectShape", "=TShape"}));

    services.Project.Routines->AddRoutine("HitTest", nullptr, mkFunction, vsPublic, "bool");
    Show(services.Project.Routines.get(), &services.Project);
    EXPECT_EQ(dlg->Caption(), "Routines properties");
    EXPECT_EQ(dlg->NameE->Text(), "Routines");
    EXPECT_EQ(dlg->tyL->Caption(), "Count:");
    EXPECT_EQ(dlg->TypeE->Text(), "1");
    EXPECT_TRUE(Rows(dlg).empty());

    services.ProjectFiles.AddFile("/home/dev/Sketchpad/Shapes/Shapes.h");
    Show(nullptr, &services.Project, TPoint(100, 100), &services.ProjectFiles);
    EXPECT_EQ(dlg->Caption(), "Project properties");
    EXPECT_EQ(dlg->NameE->Text(), "Sketchpad");
    EXPECT_EQ(dlg->TypeE->Text(), "3");
    const std::string total = std::to_string(services.Project.TotalCount());
    EXPECT_EQ(Rows(dlg), (std::vector<std::string>{"Files:=1", "Methods and Fields=" + total}));

    // No file list given: no files, and nothing dereferenced.
    Show(nullptr, &services.External);
    EXPECT_EQ(dlg->NameE->Text(), "External Files");
    EXPECT_EQ(Rows(dlg).front(), "Files:=0");
}

// ---------------------------------------------------------------------------
// Files

TEST_F(InfoDLGTest, FileSizesAreSixtyFourBitAndBytesBelowOneKilobyte) {
    using mirvane::info::FileSizeText;
    EXPECT_EQ(FileSizeText(0), "0 bytes");
    EXPECT_EQ(FileSizeText(1023), "1023 bytes");
    EXPECT_EQ(FileSizeText(1024), "1 KB");
    EXPECT_EQ(FileSizeText(2047), "1 KB");
    EXPECT_EQ(FileSizeText(int64_t{5} << 30), "5242880 KB");
}

TEST_F(InfoDLGTest, AFilePageReadsTheDiskAndADeletedFileIsInaccessibleTwice) {
    std::string path = dir.write("Shapes.cpp", std::string(3000, 'x'));
    TFileDescription* file = services.ProjectFiles.AddFile(path);
    Show(file, &services.Project);
    EXPECT_EQ(dlg->Caption(), "File properties");
    EXPECT_EQ(dlg->NameE->Text(), "Shapes.cpp");
    EXPECT_EQ(dlg->tyL->Caption(), "Path:");
    EXPECT_EQ(dlg->TypeE->Text(), dir.str() + "/");
    EXPECT_EQ(dlg->GlyphImages, dlg->FilesImageList);
    EXPECT_EQ(dlg->GlyphIndex, GetFileImageIndex(file));
    std::vector<std::string> rows = Rows(dlg);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].rfind("modified:=20", 0), 0u) << rows[0];
    EXPECT_EQ(rows[1], "size:=2 KB");

    std::filesystem::remove(path);
    Show(file, &services.Project);
    EXPECT_EQ(Rows(dlg), (std::vector<std::string>{"modified:=inaccessible", "size:=inaccessible"}));
}

TEST_F(InfoDLGTest, AFileLargerThanFourGigabytesAndOlderThanDosTimeStillShows) {
    std::string path = dir.write("Huge.dat", "");
    std::filesystem::resize_file(path, (uintmax_t{5} << 30) + 7);  // sparse
    utimbuf times{};
    times.actime = times.modtime = 171979200;  // 1975-06-15 12:00 UTC
    ASSERT_EQ(utime(path.c_str(), &times), 0);
    TFileDescription* file = services.ProjectFiles.AddFile(path);
    Show(file, &services.Project);
    std::vector<std::string> rows = Rows(dlg);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].rfind("modified:=1975-06-1", 0), 0u) << rows[0];
    EXPECT_EQ(rows[1], "size:=5242880 KB");
    EXPECT_EQ(mirvane::info::FileDateText(0), "");
}

// ---------------------------------------------------------------------------
// "..."

TEST_F(InfoDLGTest, AFieldTypedWithAnExternalClassJumpsToItInTheAskingWindow) {
    TFieldDescription* owner = form->Fields->FindField("Owner");
    Show(owner, &services.Project);
    ASSERT_TRUE(dlg->GotoRefBTN->Visible());
    EXPECT_EQ(dlg->RefName, "TComponent");
    EXPECT_FALSE(dlg->RefIsProject);
    mirvane::test::Click(dlg->GotoRefBTN);
    EXPECT_EQ(view->Selected, (std::vector<TRepObject*>{ecomponent}));
}

TEST_F(InfoDLGTest, ACppPointerFieldNamesTheClassItPointsTo) {
    TFieldDescription* owner = shape->Fields->FindField("FOwner");
    Show(owner, &services.Project);
    EXPECT_TRUE(dlg->GotoRefBTN->Visible());
    EXPECT_EQ(dlg->RefName, "TComponent");
    TFieldDescription* left = shape->Fields->FindField("FLeft");
    Show(left, &services.Project);
    EXPECT_FALSE(dlg->GotoRefBTN->Visible());
    EXPECT_TRUE(dlg->RefName.empty());
}

TEST_F(InfoDLGTest, FromAMergedViewTheReferenceIsSearchedInTheProjectThenTheExternalModel) {
    TClasslist merged;
    merged.SetShared(true);
    merged.Merge(&services.Project, &services.External);
    Show(rect, &merged);
    ASSERT_TRUE(dlg->GotoRefBTN->Visible());
    EXPECT_TRUE(dlg->RefIsProject);
    dlg->GotoRefBTNClick();
    Show(form, &merged);
    ASSERT_TRUE(dlg->GotoRefBTN->Visible());
    EXPECT_FALSE(dlg->RefIsProject);
    dlg->GotoRefBTNClick();
    EXPECT_EQ(view->Selected, (std::vector<TRepObject*>{shape, eform}));
}

TEST_F(InfoDLGTest, TheAskingWindowRefreshingThePopupDuringTheJumpIsSafeAndAClosedWindowGetsNothing) {
    // The browser's selection change refreshes the popup with the class it
    // selected: the jump reads nothing afterwards.
    view->OnSelect = [this](TRepObject* Object) {
        dlg->ShowInfo(static_cast<TClassDescription*>(Object), &services.Project, view, TPoint(0, 0), nullptr);
    };
    Show(rect, &services.Project);
    dlg->GotoRefBTNClick();
    EXPECT_EQ(view->Selected, (std::vector<TRepObject*>{shape}));
    EXPECT_EQ(dlg->NameE->Text(), "TShape");
    EXPECT_FALSE(dlg->GotoRefBTN->Visible());

    Show(rect, &services.Project);
    view->Free();
    view = nullptr;
    EXPECT_EQ(dlg->View(), nullptr);
    dlg->GotoRefBTNClick();  // nothing to select in, nothing touched
    EXPECT_TRUE(dlg->GotoRefBTN->Visible());
}

// ---------------------------------------------------------------------------
// Placement, lock and closing

TEST_F(InfoDLGTest, ThePopupOpensAtThePointMovedToStayOnScreenAndStaysWhereItIs) {
    dlg->LockBTN->SetDown(true);  // hiding it must not close it
    const int sw = Screen->Width(), sh = Screen->Height();
    struct Case {
        TPoint At;
        int Left, Top;
    } cases[] = {
        {TPoint(40, 50), 40, 50},
        {TPoint(sw - 10, 60), sw - dlg->Width(), 60},
        {TPoint(70, sh - 5), 70, sh - dlg->Height()},
        {TPoint(-30, -40), 0, 0},
    };
    for (const Case& c : cases) {
        dlg->Hide();
        Show(shape, &services.Project, c.At);
        EXPECT_EQ(dlg->Left(), c.Left) << c.At.x;
        EXPECT_EQ(dlg->Top(), c.Top) << c.At.y;
    }
    Show(rect, &services.Project, TPoint(300, 300));
    EXPECT_EQ(dlg->Left(), 0);
    EXPECT_EQ(dlg->NameE->Text(), "TRectShape");
}

TEST_F(InfoDLGTest, UnlockedTheLossOfActivationClosesThePopupLockedItStays) {
    Show(shape, &services.Project);
    ASSERT_TRUE(dlg->Active());
    auto* editor = mirvane::Make<TForm>(Application);
    editor->SetCaption("Editor");
    mirvane::test::Key(VK_RETURN);  // locks
    EXPECT_TRUE(dlg->Locked());
    editor->Show();
    mirvane::test::Pump();
    EXPECT_EQ(OpenPopups().size(), 1u);

    dlg->Show();
    mirvane::test::Pump();
    mirvane::test::Key('P');  // unlocks
    EXPECT_FALSE(dlg->Locked());
    editor->Show();
    mirvane::test::Pump();
    EXPECT_TRUE(OpenPopups().empty());
}

TEST_F(InfoDLGTest, EscapeReleasesTheLockAndClosesThroughTheQueueAndF1OpensItsTopic) {
    Show(shape, &services.Project);
    mirvane::test::Key(VK_F1);
    ASSERT_FALSE(mirvane::WinHelpCalls().empty());
    EXPECT_EQ(mirvane::WinHelpCalls().back().Command, HELP_CONTEXT);
    EXPECT_EQ(mirvane::WinHelpCalls().back().Data, 890u);
    mirvane::test::Key(VK_RETURN);
    ASSERT_TRUE(dlg->Locked());
    // Escape inside the form's own key handling: freed only afterwards.
    mirvane::test::KeyDown(VK_ESCAPE);
    mirvane::test::Pump();
    EXPECT_TRUE(OpenPopups().empty());
    mirvane::test::KeyUp(VK_ESCAPE);
}

TEST_F(InfoDLGTest, WhileAParseRunHoldsTheModelThePopupKeepsItsRows) {
    Show(shape, &services.Project);
    const std::vector<std::string> before = Rows(dlg);
    {
        LockHolder run(&services.Project);
        Show(rect, &services.Project);
        EXPECT_EQ(dlg->NameE->Text(), "TShape");
        EXPECT_EQ(Rows(dlg), before);
    }
    Show(rect, &services.Project);
    EXPECT_EQ(dlg->NameE->Text(), "TRectShape");

    // A popup that was never shown has nothing to keep: it goes.
    auto* fresh = mirvane::Make<TInfoDLG>(nullptr);
    {
        LockHolder run(&services.Project);
        fresh->ShowInfo(rect, &services.Project, view, TPoint(0, 0), nullptr);
    }
    mirvane::test::Pump();
    EXPECT_EQ(OpenPopups(), (std::vector<TInfoDLG*>{dlg}));
}

// ---------------------------------------------------------------------------
// The manager's one popup

TEST(InfoDLGManagerTest, TheManagerMakesOnePopupOutsideItsFormsAndFreesItWhenItGoes) {
    mirvane::test::HostFixture f;
    TMVSettings settings("C:\\Builder\\bin\\bcb.exe");
    Settings = &settings;
    auto manager = std::make_unique<TMVManager>();
    TClassDescription* cls = manager->ProjectClasses->AddClass("TShape", lgCpp);
    const int forms = manager->Forms->Count();
    manager->UpdateInfo(cls, manager->ProjectClasses.get(), nullptr, TPoint(5, 5), nullptr);
    EXPECT_TRUE(OpenPopups().empty()) << "an update opens nothing";
    manager->ShowInfo(cls, manager->ProjectClasses.get(), nullptr, TPoint(5, 5), nullptr);
    manager->ShowInfo(cls, manager->ProjectClasses.get(), nullptr, TPoint(9, 9), nullptr);
    ASSERT_EQ(OpenPopups().size(), 1u);
    EXPECT_EQ(manager->Forms->Count(), forms);

    // Closed, it is freed and the next request makes a new one.
    OpenPopups().front()->Close();
    mirvane::test::Pump();
    EXPECT_TRUE(OpenPopups().empty());
    manager->UpdateInfo(cls, manager->ProjectClasses.get(), nullptr, TPoint(5, 5), nullptr);
    EXPECT_TRUE(OpenPopups().empty());
    manager->ShowInfo(nullptr, manager->ProjectClasses.get(), nullptr, TPoint(5, 5), nullptr);
    ASSERT_EQ(OpenPopups().size(), 1u);
    EXPECT_EQ(OpenPopups().front()->Caption(), "Project properties");

    manager.reset();
    EXPECT_TRUE(OpenPopups().empty()) << "the manager frees the popup";
    delete FindIDEManager();
    Settings = nullptr;
}

}  // namespace
