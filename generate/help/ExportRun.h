// The help export run behind "&Start" and "&Generate Only": the checked
// classes and routines of the export manager's view go through the RTF
// help writer, the help compiler may be started on the result, and the
// writer's hints, warnings and errors fill the export log.
//
// The run knows the window only through TExportRunContext, which the
// export manager implements; the log (TExportLog) is the window's too, over
// its log list box.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/Classes.h"
#include "win/Process.h"

class TBaseHierarchy;
class TClasslist;
class TCodeObject;
class TDescriptionList;
class THelpExportConfiguration;
class TMVSettings;
class TMessageViewListBox;

// One line of the export log, as the writer reported it.
class TExportLogEntry : public TObject {
public:
    TExportLogEntry() = default;
    TExportLogEntry(int32_t ALine, std::string AFileName, std::string AText, int32_t AKind)
        : Line(ALine), FileName(std::move(AFileName)), Text(std::move(AText)), Kind(AKind) {}

    int32_t Line = -1;  // -1: none
    std::string FileName;
    std::string Text;
    int32_t Kind = 0;   // 1 hint, 2 warning, 3 error
};

// Warning levels: 0 errors only, 1 errors and warnings, 2 all.
inline constexpr int kWarningLevelCount = 3;
// A stored or selected level taken into 0 .. kWarningLevelCount - 1
// (modulo, never negative).
int NormalizedWarningLevel(int64_t Level);

// The export log: owns its entries and shows a filtered selection of them
// in the list box, each shown line carrying its entry; summary lines carry
// none.
class TExportLog : public TObject {
public:
    // ListBox may be nil (nothing shown; entries are still kept).
    explicit TExportLog(TMessageViewListBox* AListBox = nullptr);
    ~TExportLog() override;
    TExportLog(const TExportLog&) = delete;
    TExportLog& operator=(const TExportLog&) = delete;

    TMessageViewListBox* ListBox() const { return FListBox; }
    void SetListBox(TMessageViewListBox* Value) { FListBox = Value; }

    // The level entries are shown at (0 .. 2).
    int WarningLevel() const { return FWarningLevel; }
    // Sets the level without re-showing anything (for restoring a layout).
    void SetWarningLevel(int64_t Level) { FWarningLevel = NormalizedWarningLevel(Level); }

    // The writer's log callback: a new entry, shown at the current level.
    void AddLogEntry(const std::string& FileName, int32_t Line, int32_t Kind, const std::string& Text);
    // Adds the entry's line to the list box when the level shows its kind:
    // hints only at 2, warnings at 1 and 2, everything else always.
    void ShowLogEntry(TExportLogEntry* Entry, int Level);
    // Adds "%d errors, %d warnings, %d hints." without an entry; when any
    // entry exists, OnShowLogPage runs (the window switches to its log page).
    void ShowLogSummary();
    // Frees the entries and empties the list box.
    void ClearLog();
    // The warning-level combo's change: the level becomes the index modulo
    // the level count (0 for -1, nothing selected), is stored in Settings
    // (when given), and the list box is refilled in logging order, with the
    // summary line again when there are entries.
    void WarningLevelChange(int SelectedIndex, TMVSettings* Settings);
    // The visible lines of the list box, CR LF after each, written through a
    // temporary file and a rename. EFCreateError when that fails.
    void SaveToFile(const std::string& FileName) const;

    // The entry a list box line carries; nil for a summary line or an index
    // outside the list.
    TExportLogEntry* LineEntry(int Index) const;
    // Whether a double click on that line opens a file: it carries an entry
    // with a file name and a line other than -1.
    bool LineOpensFile(int Index) const;

    int Count() const { return static_cast<int>(FEntries.size()); }
    TExportLogEntry* Entries(int Index) const { return FEntries.at(static_cast<size_t>(Index)).get(); }
    // Entries of one kind.
    int CountOf(int32_t Kind) const;

    // Runs when the summary finds entries: show the "Export Log" page.
    std::function<void()> OnShowLogPage;

private:
    TMessageViewListBox* FListBox = nullptr;  // not owned
    int FWarningLevel = 2;
    std::vector<std::unique_ptr<TExportLogEntry>> FEntries;
};

// The progress shown while a run writes (the window gives a TMVProgressDLG;
// tests record). Step advances by one.
class TExportProgress {
public:
    virtual ~TExportProgress() = default;
    virtual void Start(const std::string& Message, int Min, int Max) = 0;
    virtual void Step(const std::string& Action) = 0;
};

// The progress dialog of the controls layer behind TExportProgress.
std::unique_ptr<TExportProgress> CreateDialogProgress();

// What the run needs of the export manager window.
class TExportRunContext {
public:
    virtual ~TExportRunContext() = default;
    // The window's view: classes and routines (a shared list), in view order.
    virtual TClasslist* View() = 0;
    // The models the view's objects come from, the project model first; the
    // run holds each one's hold and lock while it writes. May be empty.
    virtual std::vector<TClasslist*> Models() = 0;
    // The window's representation slot, through which check states are read
    // (0 not set, 1 unchecked, 2 checked).
    virtual int32_t RepresentationSlot() = 0;
    // The check state of a class, member or routine in that slot.
    virtual int32_t CheckState(TCodeObject* Object) = 0;
    // The inheritance hierarchy of the view (root without a class).
    virtual TBaseHierarchy* Hierarchy() = 0;
    // The description cache the preview shares; the run refills it.
    virtual TDescriptionList* Descriptions() = 0;
    // The source files whose descriptions are in the cache (sorted, no
    // duplicates); the run refills it with the unit files.
    virtual TStringList* LoadedFiles() = 0;
    // The help export configuration the Configuration page edits.
    virtual THelpExportConfiguration* Configuration() = 0;
    // A new progress for one run (the run frees it before the compiler).
    virtual std::unique_ptr<TExportProgress> CreateProgress() = 0;
    // The window's export log.
    virtual TExportLog* Log() = 0;
};

// Shown when a parse run holds a model the export reads; nothing is written.
inline constexpr const char* SExportModelBusy =
    "The class information is being updated. Please start the help export again when parsing has finished.";
// The compiler could not be started; "%s" is its path.
inline constexpr const char* SCouldNotStartCompiler = "Could not start help compiler \"%s\"!";
// Without a help project the compiler writes the first help file ("%s"),
// while the contents file names the second (its TARGETFILE).
inline constexpr const char* SContentsNameTheirOwnHelp =
    "The help compiler writes \"%s\", but the contents file names \"%s\" (TARGETFILE of the help generator "
    "configuration): its entries point at a help file that does not exist.";
// The output file would overwrite an input of the export.
inline constexpr const char* SOutputIsInput =
    "The RTF output file \"%s\" is also an input of the export. Please select another help output file!";

// The run. Clears the log, reads the generator configuration, builds the
// RTF in memory and saves it with the contents file as one (both written
// beside the old files, then renamed over them), starts the compiler when
// Compile and the configuration's Compile switch are on (with a warning
// when, without a project, the contents file names another help file),
// then adds the summary. A configuration error, a failed save
// (EFCreateError naming the file and the reason) or any other error ends
// the run with the exception (the run's objects freed, no summary) and
// leaves the old RTF and contents file as they were. Answers false, with a
// warning shown and nothing written, when a model is busy or the output
// file is an input of the export.
bool ExportRun(bool Compile, TExportRunContext& Context);

// What an export covers, shared with mvhelp: every class of the view whose
// state is 2 goes into Exported (a shared list), every such routine into its
// routine list and its name into RoutineNames, and their non-empty file
// names into UnitFiles (lists from NewExportNameList).
void CollectExport(TClasslist* View, const std::function<int32_t(TCodeObject*)>& State, TClasslist* Exported,
                   TStringList* RoutineNames, TStringList* UnitFiles);
// A sorted name list that ignores duplicates.
std::unique_ptr<TStringList> NewExportNameList();
// Reads the description comments of each file that exists (and of the
// files its include markers name) into Descriptions, adding each name to
// Loaded (may be nil); Step (may be empty) hears each file first.
void LoadDescriptionFiles(const std::vector<std::string>& Files, TDescriptionList* Descriptions, TStringList* Loaded,
                          const std::function<void(const std::string& File)>& Step);
// With extra texts on: every "*.txt" of the folder becomes the description
// of the symbol its base name gives, unless the sources described it.
void LoadExtraTexts(const THelpExportConfiguration& Config, TDescriptionList* Descriptions);

// The help compiler's start: program, parameters and working folder, from
// the configuration alone. Without a project, for output X.rtf:
// " /o X.hlp[ /nc] /x[h]r X.rtf"; with project P.hpj: "[ /nc] /x[h] P.hpj".
mirvane::ProcessStartInfo BuildCompilerCommand(const THelpExportConfiguration& Config);
// Starts the compiler without a shell and without waiting; when it cannot
// be started, shows SCouldNotStartCompiler (error, OK) and answers false.
bool RunHelpCompiler(const THelpExportConfiguration& Config);
