// The class library's file dialogs: open and save.
//
// There is no common dialog here. Execute hands the dialog, with its
// settings, to the answer registered for its caption
// (mirvane::AddFileDialogAnswer); the answer names the files the user picks
// (none: Cancel). The dialog then checks the names as the common dialog
// does (folder and file must exist, overwrite and create prompts, the
// default extension); a name it rejects keeps the dialog open, so the next
// answer is asked. The prompts are message boxes captioned with the
// dialog's caption, answered like any modal dialog. A dialog nobody
// answered raises EModalNotAnswered naming its caption.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"

enum TOpenOption {
    ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate,
    ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,
    ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames,
    ofOldStyleDialog, ofNoDereferenceLinks
};
using TOpenOptions = mirvane::SetOf<TOpenOption>;

namespace mirvane::msg {
inline constexpr const char* SFileNotFound = "%s\nFile not found.\nPlease verify the correct file name was given.";
inline constexpr const char* SPathNotFound = "%s\nPath does not exist.\nPlease verify the correct path was given.";
inline constexpr const char* SFileExists = "%s already exists.\nDo you want to replace it?";
inline constexpr const char* SCreatePrompt = "%s\nThis file does not exist.\nDo you want to create it?";
inline constexpr const char* SOpenTitle = "Open";
inline constexpr const char* SSaveTitle = "Save As";
inline constexpr const char* SNoMultiSelect = "File dialog \"%s\" was answered with several files";
}  // namespace mirvane::msg

class TCommonDialog : public TComponent {
public:
    explicit TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value) { FHelpContext = Value; }
    // Shows the dialog; true when the user confirmed it.
    virtual bool Execute() = 0;

private:
    int FHelpContext = 0;
};

class TOpenDialog : public TCommonDialog {
public:
    explicit TOpenDialog(TComponent* AOwner);
    ~TOpenDialog() override;

    // The file chosen (the first of several), with its folder.
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value) { FFileName = Value; }
    // Every file chosen (with ofAllowMultiSelect), with their folders.
    TStrings* Files() const;
    // "Text files (*.txt)|*.txt|All files|*.*"
    const std::string& Filter() const { return FFilter; }
    void SetFilter(const std::string& Value) { FFilter = Value; }
    // 1-based; the answer may set the one the user picked.
    int FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int Value) { FFilterIndex = Value; }
    // Where names without a folder are found; empty: the current folder.
    const std::string& InitialDir() const { return FInitialDir; }
    void SetInitialDir(const std::string& Value) { FInitialDir = Value; }
    // Added (without its dot) to a name that has no extension.
    const std::string& DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const std::string& Value) { FDefaultExt = Value; }
    TOpenOptions Options() const { return FOptions; }
    void SetOptions(TOpenOptions Value) { FOptions = Value; }
    // The caption; empty shows "Open" ("Save As" for a save dialog).
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    // The caption the dialog shows.
    std::string Caption() const;
    // The filter's pairs: descriptions and masks.
    std::vector<std::pair<std::string, std::string>> FilterPairs() const;

    bool Execute() override;

protected:
    virtual bool IsSaveDialog() const { return false; }

private:
    // The full name of a pick; empty when the checks keep the dialog open.
    std::string Check(const std::string& Name, const std::string& Caption);

    std::string FFileName;
    std::unique_ptr<TStringList> FFiles;
    std::string FFilter;
    int FFilterIndex = 1;
    std::string FInitialDir;
    std::string FDefaultExt;
    TOpenOptions FOptions;
    std::string FTitle;
};

class TSaveDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;

protected:
    bool IsSaveDialog() const override { return true; }
};

namespace mirvane {

// The user's pick in an open or save dialog: the file names typed or
// chosen (with or without a folder), or none for Cancel. The answer sees
// the dialog's settings and may set its FilterIndex.
using FileDialogAnswer = std::function<std::vector<std::string>(TOpenDialog* Dialog)>;
// Queues an answer for the next file dialog with that caption (any when
// empty); used once, oldest first. Answers an id.
int AddFileDialogAnswer(const std::string& Caption, FileDialogAnswer Answer);
void ClearFileDialogAnswers();
int PendingFileDialogAnswers();
// The captions of the file dialogs shown, in order.
const std::vector<std::string>& FileDialogLog();
void ClearFileDialogLog();

}  // namespace mirvane
