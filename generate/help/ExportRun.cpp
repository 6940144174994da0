#include "generate/help/ExportRun.h"

#include <optional>

#include "controls/MVProgressDLG.h"
#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/Hierarchy.h"
#include "core/model/SourceUtils.h"
#include "core/model/MethodDescription.h"
#include "core/model/MethodDescriptionList.h"
#include "core/project/HelpExportConfiguration.h"
#include "core/project/MVSettings.h"
#include "core/util/FileTools.h"
#include "generate/help/HelpDescriptionParser.h"
#include "generate/help/MessageView.h"
#include "generate/help/RTFConfigReader.h"
#include "generate/help/classtortf.h"
#include "vcl/Dialogs.h"
#include "vcl/SysUtils.h"
#include "win/Paths.h"

int NormalizedWarningLevel(int64_t Level) {
    const int64_t m = Level % kWarningLevelCount;
    return static_cast<int>(m < 0 ? m + kWarningLevelCount : m);
}

// ---------------------------------------------------------------------------
// The log

TExportLog::TExportLog(TMessageViewListBox* AListBox) : FListBox(AListBox) {}

TExportLog::~TExportLog() = default;

void TExportLog::AddLogEntry(const std::string& FileName, int32_t Line, int32_t Kind, const std::string& Text) {
    FEntries.push_back(std::make_unique<TExportLogEntry>(Line, FileName, Text, Kind));
    ShowLogEntry(FEntries.back().get(), FWarningLevel);
}

void TExportLog::ShowLogEntry(TExportLogEntry* Entry, int Level) {
    if (Entry == nullptr) return;
    if (Entry->Kind == lkHint && Level != 2) return;
    if (Entry->Kind == lkWarning && Level != 1 && Level != 2) return;
    if (FListBox == nullptr) return;
    FListBox->Items()->AddObject(LogLineText(Entry->Kind, Entry->FileName, Entry->Line, Entry->Text), Entry);
}

int TExportLog::CountOf(int32_t Kind) const {
    int n = 0;
    for (const auto& e : FEntries)
        if (e->Kind == Kind) ++n;
    return n;
}

void TExportLog::ShowLogSummary() {
    const int errors = CountOf(lkError), warnings = CountOf(lkWarning), hints = CountOf(lkHint);
    if (FListBox != nullptr)
        FListBox->Items()->AddObject(Format("%d errors, %d warnings, %d hints.", errors, warnings, hints), nullptr);
    if (errors + warnings + hints > 0 && OnShowLogPage) OnShowLogPage();
}

void TExportLog::ClearLog() {
    // The list box lines point at the entries: empty it first.
    if (FListBox != nullptr) FListBox->Items()->Clear();
    FEntries.clear();
}

void TExportLog::WarningLevelChange(int SelectedIndex, TMVSettings* Settings) {
    FWarningLevel = SelectedIndex < 0 ? 0 : NormalizedWarningLevel(SelectedIndex);
    if (Settings != nullptr) Settings->HelpGeneratorWarningLevel = FWarningLevel;
    if (FListBox != nullptr) {
        FListBox->Items()->BeginUpdate();
        FListBox->Items()->Clear();
        for (const auto& e : FEntries) ShowLogEntry(e.get(), FWarningLevel);
        FListBox->Items()->EndUpdate();
    }
    if (!FEntries.empty()) ShowLogSummary();
}

void TExportLog::SaveToFile(const std::string& FileName) const {
    std::string bytes;
    if (FListBox != nullptr)
        for (int i = 0; i < FListBox->Items()->Count(); ++i) bytes += FListBox->Items()->Strings(i) + "\r\n";
    SaveHelpFile(FileName, bytes);
}

TExportLogEntry* TExportLog::LineEntry(int Index) const {
    if (FListBox == nullptr || Index < 0 || Index >= FListBox->Items()->Count()) return nullptr;
    TObject* o = FListBox->Items()->Objects(Index);
    // Only our own entries are attached; a stale pointer cannot be one.
    for (const auto& e : FEntries)
        if (e.get() == o) return e.get();
    return nullptr;
}

bool TExportLog::LineOpensFile(int Index) const {
    const TExportLogEntry* e = LineEntry(Index);
    return e != nullptr && e->Line != -1 && !e->FileName.empty();
}

// ---------------------------------------------------------------------------
// Progress

namespace {

class TDialogProgress : public TExportProgress {
public:
    TDialogProgress() { CreateFormIfNeeded(FDialog); }
    ~TDialogProgress() override {
        if (FDialog) FDialog->Free();
    }
    TDialogProgress(const TDialogProgress&) = delete;
    TDialogProgress& operator=(const TDialogProgress&) = delete;
    void Start(const std::string& Message, int Min, int Max) override { FDialog->Start(Message, Min, Max); }
    void Step(const std::string& Action) override { FDialog->Step(Action, -1); }

private:
    TMVProgressDLG* FDialog = nullptr;
};

}  // namespace

std::unique_ptr<TExportProgress> CreateDialogProgress() { return std::make_unique<TDialogProgress>(); }

// ---------------------------------------------------------------------------
// What an export covers

void CollectExport(TClasslist* View, const std::function<int32_t(TCodeObject*)>& State, TClasslist* Exported,
                   TStringList* RoutineNames, TStringList* UnitFiles) {
    if (View == nullptr) return;
    for (int i = 0; i < View->Count(); ++i) {
        TClassDescription* c = View->Items(i);
        if (State(c) != 2) continue;
        Exported->AddShared(c);
        if (!c->FileName().empty()) UnitFiles->Add(c->FileName());
    }
    for (int r = 0; r < View->Routines->Count(); ++r) {
        TProcDescription* p = View->Routines->Items(r);
        if (State(p) != 2) continue;
        RoutineNames->Add(p->Name);
        Exported->Routines->AddShared(p);
        if (!p->FileName().empty()) UnitFiles->Add(p->FileName());
    }
}

std::unique_ptr<TStringList> NewExportNameList() {
    auto list = std::make_unique<TStringList>();
    list->SetSorted(true);
    list->SetDuplicates(dupIgnore);
    return list;
}

namespace {

// Two names of one file: both resolved the way the file calls find them,
// compared as Windows compares file names.
bool SameFile(const std::string& A, const std::string& B) {
    if (Trim(A).empty() || Trim(B).empty()) return false;
    return AnsiSameText(ExpandFileName(mirvane::HostPath(A)), ExpandFileName(mirvane::HostPath(B)));
}

bool OutputIsInput(const THelpExportConfiguration& Config, const TStrings& UnitFiles) {
    const std::string& out = Config.Outputfile;
    if (SameFile(out, Config.Configfile) || SameFile(out, Config.HelpProject)) return true;
    for (int i = 0; i < UnitFiles.Count(); ++i)
        if (SameFile(out, UnitFiles.Strings(i))) return true;
    return false;
}

// Quoted by the Windows command-line rules when the name holds a blank, a
// tab or a quote, so that it stays one argument.
std::string QuotedArgument(const std::string& Arg) {
    if (!Arg.empty() && Arg.find_first_of(" \t\"") == std::string::npos) return Arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (const char c : Arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

}  // namespace

void LoadDescriptionFiles(const std::vector<std::string>& Files, TDescriptionList* Descriptions, TStringList* Loaded,
                          const std::function<void(const std::string& File)>& Step) {
    for (const std::string& file : Files) {
        if (Loaded) Loaded->Add(file);
        if (Step) Step(file);
        if (FileExists(file)) Descriptions->LoadFromSourceFile(file, false);
    }
}

void LoadExtraTexts(const THelpExportConfiguration& Config, TDescriptionList* Descriptions) {
    if (!Config.UseExtraTexts || Config.ExtraTexts.empty()) return;
    TStringList files;
    ListFolderFiles(Config.ExtraTexts, "*.txt", &files);
    for (int i = 0; i < files.Count(); ++i) {
        const std::string file = files.Strings(i);
        const std::string symbol = ChangeFileExt(ExtractFileName(file), "");
        const TDescription* d = Descriptions->Find(symbol);
        if (d == nullptr || d->Text.empty()) Descriptions->AddTextFile(symbol, file);
    }
}

// ---------------------------------------------------------------------------
// The run

bool ExportRun(bool Compile, TExportRunContext& Context) {
    TExportLog* log = Context.Log();
    THelpExportConfiguration& config = *Context.Configuration();
    if (log) log->ClearLog();

    auto exported = std::make_unique<TClasslist>();
    exported->SetShared(true);
    auto routineNames = NewExportNameList();
    auto unitFiles = NewExportNameList();
    std::unique_ptr<TExportProgress> progress;
    // The help source is built in memory and saved whole once it is
    // complete: a bad configuration or a failed save leaves the old help as
    // it was. The configuration is read before anything else.
    TStringStream output;
    TRTFSaver saver;
    saver.Configure(
        config.Configfile, &output,
        [&progress](const std::string& Text, int32_t, int32_t) {
            if (progress) progress->Step(Text);
        },
        Context.Descriptions(), exported.get(), config.Outputfile, Context.RepresentationSlot());
    // The RTF and the contents file that names the help compiled from it
    // are saved as one.
    saver.OnFinished = [&](const std::string& Contents) {
        if (Contents.empty())
            SaveHelpFile(config.Outputfile, output.DataString());
        else
            SaveHelpFiles({{config.Outputfile, output.DataString()}, {saver.ContentsFileName(), Contents}});
    };
    {
        // Held from building the exported list to the end of the writing; a
        // parse run that holds a model stops the export before it writes.
        std::vector<std::unique_ptr<TModelHoldGuard>> holds;
        std::vector<std::unique_ptr<TModelTryLock>> locks;
        bool busy = false;
        for (TClasslist* model : Context.Models()) {
            if (model == nullptr) continue;
            holds.push_back(std::make_unique<TModelHoldGuard>(model->Hold));
            locks.push_back(std::make_unique<TModelTryLock>(model));
            if (!*locks.back()) {
                busy = true;
                break;
            }
        }
        if (busy) {
            locks.clear();
            MessageDlg(SExportModelBusy, mtWarning, TMsgDlgButtons{mbOK}, 0);
            return false;
        }

        CollectExport(Context.View(), [&](TCodeObject* o) { return Context.CheckState(o); }, exported.get(),
                      routineNames.get(), unitFiles.get());
        if (OutputIsInput(config, *unitFiles)) {
            locks.clear();
            MessageDlg(Format(SOutputIsInput, config.Outputfile), mtWarning, TMsgDlgButtons{mbOK}, 0);
            return false;
        }

        progress = Context.CreateProgress();
        if (progress)
            progress->Start("Exporting structure to RTF format...", 0,
                            routineNames->Count() + exported->Count() + 2 * unitFiles->Count() + 2);

        TDescriptionList* descriptions = Context.Descriptions();
        TStringList* loaded = Context.LoadedFiles();
        descriptions->Clear();
        if (loaded) loaded->Clear();
        std::vector<std::string> files;
        for (int i = 0; i < unitFiles->Count(); ++i) files.push_back(unitFiles->Strings(i));
        LoadDescriptionFiles(files, descriptions, loaded, [&progress](const std::string& File) {
            if (progress) progress->Step(Format("Getting Descriptions for \"%s\"", ExtractFileName(File)));
        });
        if (progress) progress->Step(Format("Getting Descriptions from \"%s\"", config.ExtraTexts));
        LoadExtraTexts(config, descriptions);

        saver.OnLog = [log](const std::string& File, int32_t Line, int Kind, const std::string& Text) {
            if (log) log->AddLogEntry(File, Line, Kind, Text);
        };
        saver.Export(exported.get(), Context.Hierarchy(), routineNames.get(), config.HelpTitle, unitFiles.get());
    }
    progress.reset();
    if (Compile && config.Compile) {
        // Without a project the compiler names the help after the RTF file;
        // the contents file names TARGETFILE.
        const std::string compiled = ChangeFileExt(ExtractFileName(config.Outputfile), ".hlp");
        if (!config.UseProject && saver.Has(hoCreateContentFile) && !AnsiSameText(saver.TargetFileName(), compiled) &&
            log)
            log->AddLogEntry(saver.ContentsFileName(), -1, lkWarning,
                             Format(SContentsNameTheirOwnHelp, compiled, saver.TargetFileName()));
        RunHelpCompiler(config);
    }
    exported.reset();
    routineNames.reset();
    unitFiles.reset();
    if (log) log->ShowLogSummary();
    return true;
}

// ---------------------------------------------------------------------------
// The help compiler

mirvane::ProcessStartInfo BuildCompilerCommand(const THelpExportConfiguration& Config) {
    mirvane::ProcessStartInfo info;
    info.Program = Config.HelpCompiler;
    const std::string& base = Config.UseProject ? Config.HelpProject : Config.Outputfile;
    info.WorkingFolder = ExtractFileDir(base);
    const std::string helpFile = ChangeFileExt(ExtractFileName(base), ".hlp");
    std::string params;
    if (!Config.UseProject) params += " /o " + QuotedArgument(helpFile);
    if (Config.DontCompress) params += " /nc";
    params += " /x";
    if (Config.StartHelp) params += "h";
    if (!Config.UseProject)
        params += "r " + QuotedArgument(ExtractFileName(Config.Outputfile));
    else
        params += " " + QuotedArgument(ExtractFileName(Config.HelpProject));
    info.Parameters = params;
    info.ShowCommand = 1;  // SW_SHOWNORMAL
    return info;
}

bool RunHelpCompiler(const THelpExportConfiguration& Config) {
    if (mirvane::StartProcess(BuildCompilerCommand(Config))) return true;
    MessageDlg(Format(SCouldNotStartCompiler, Config.HelpCompiler), mtError, TMsgDlgButtons{mbOK}, 0);
    return false;
}
