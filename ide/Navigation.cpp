/*
 * Turns a model object into a place in a source file and moves the editor there. The Goto
 * functions look the line up in the file's text, start from -1 so that a failed search is
 * recognisable, and hand a hit to OpenFileAtLine, which limits the line, stacks the editor's
 * present place and then jumps. JumpBack takes places off that same stack. The two find functions
 * keep both models held until the chosen object has been opened, since they pass model objects
 * around while a dialog runs.
 */
#include "ide/Navigation.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/MethodDescription.h"
#include "core/model/ModelNames.h"
#include "core/model/SourceUtils.h"
#include "core/project/MVSettings.h"
#include "core/source/EditorStreams.h"
#include "core/source/Locators.h"
#include "generate/code/SourceMarkers.h"
#include "views/CustomClassDetailsForm.h"
#include "views/FindDLG.h"
#include "views/ManagerServices.h"
#include "vcl/Forms.h"
#include "vcl/Dialogs.h"
#include "win/Resources.h"

using namespace mirvane::nav;

namespace {

// Masks for a method's Directives: 1 << 3 is 8 and 1 << 13 is 8192, so the combined test in
// GotoMethodImplementation uses 8200 and succeeds when either bit is set.
constexpr uint16_t kAbstractBit = 1u << 3;
constexpr uint16_t kInlineBit = 1u << 13;

// Without settings this answers false, so failed lookups stay silent. FindSymbolAtCursor does not
// ask it before reporting a missing symbol.
bool ShowWarnings() { return Settings && Settings->ShowWarnings; }

// B stays empty for the texts that name a single thing, such as SCannotOpenView.
void Warn(unsigned Id, const std::string& A, const std::string& B = {}) {
    MessageDlg(Format(mirvane::LoadStr(Id).c_str(), A, B), mtWarning, TMsgDlgButtons{mbOK}, 0);
}

// Lines of a text: CR LF, LF and CR each end one; a last line without a
// break counts, an empty text has one line.
int32_t LineCount(const std::string& Text) {
    // Counting starts at 1 for the line after the last break: "a\r\nb\n" goes 1, 2, 3, the third
    // line being empty.
    int32_t lines = 1;
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\r') {
            // Skips the LF of a CR LF pair, which would otherwise count as a second break.
            if (i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
            ++lines;
        } else if (Text[i] == '\n') {
            ++lines;
        }
    }
    return lines;
}

// In a file of 12 lines, 50 becomes 12 and 7 stays 7; 0 becomes 1 without the file being read.
int32_t ClampLine(const std::string& FileName, int32_t Line) {
    if (Line < 1) return 1;
    try {
        return std::min(Line, LineCount(GetFileText(FileName)));
    } catch (const Exception&) {
        return Line;  // the open below reports the failure
    }
}

}  // namespace

namespace {

// Holds both models while a dialog keeps their objects across its message
// loop: a sweep that comes meanwhile waits for the release.
class TBothModelsHold {
public:
    // Only lists that were really acquired go into FHeld, so the destructor releases exactly
    // those, even if the manager would answer differently by then.
    TBothModelsHold() {
        if (TManagerServices* m = ManagerServices()) {
            for (bool side : {true, false})
                if (TClasslist* list = m->GetClassList(side)) {
                    list->Hold.Acquire();
                    FHeld.push_back(list);
                }
        }
    }
    ~TBothModelsHold() {
        for (TClasslist* list : FHeld) list->Hold.Release();
    }
    // A copy would release the same holds a second time.
    TBothModelsHold(const TBothModelsHold&) = delete;
    TBothModelsHold& operator=(const TBothModelsHold&) = delete;

private:
    std::vector<TClasslist*> FHeld;
};

struct FreeDialog {
    void operator()(TFindDLG* Dialog) const { Dialog->Free(); }
};
using DialogPtr = std::unique_ptr<TFindDLG, FreeDialog>;

// The shared view that merges the project's and the external classes.
std::unique_ptr<TClasslist> SharedView() {
    // With either model missing the view comes back empty rather than half filled.
    auto view = std::make_unique<TClasslist>();
    view->SetShared(true);
    TManagerServices* m = ManagerServices();
    if (m && m->GetClassList(true) && m->GetClassList(false)) {
        // A run that holds a model is waited for (see TFindDLG::Search).
        TModelLock project(m->GetClassList(true)), external(m->GetClassList(false));
        // Both locks end with this block, so the dialog that uses the view later runs its message
        // loop under the holds alone and not under the model locks.
        view->Merge(m->GetClassList(true), m->GetClassList(false));
    }
    return view;
}

}  // namespace

void ExecuteFindDialog(TCustomDisplayForm* View, TClassDescription* SelectedClass, bool NoCursorWord) {
    // Declared first so that it is destroyed last: the view and the dialog, which refer to model
    // objects, are gone before a sweep may proceed.
    TBothModelsHold hold;
    DialogPtr dialog(mirvane::Make<TFindDLG>(Application));
    std::unique_ptr<TClasslist> view = SharedView();
    std::string start;
    if (!NoCursorWord && Settings && Settings->FindWordAtCursor) GetWordAtCursor(start);
    if (!dialog->Execute(View, view.get(), start, SelectedClass) || !dialog->SelectedObject) return;
    bool gotoSource = !Settings || Settings->FindGotoSource;
    // The primary choice follows the setting and the other choice does the opposite. With
    // FindGotoSource off, the primary choice gives true == false, so the tree; the other gives
    // false == false, so the source.
    bool inSource = dialog->PrimaryChosen == gotoSource;
    OpenModelObject(!inSource, dialog->SelectedObject, View);
}

void FindSymbolAtCursor(bool InTree, TCustomDisplayForm* View) {
    TBothModelsHold hold;
    DialogPtr dialog(mirvane::Make<TFindDLG>(Application));
    std::unique_ptr<TClasslist> view = SharedView();
    std::string word;
    GetWordAtCursor(word);
    // No word at the cursor ends the search without a message; the warning below is for a word
    // that matched nothing.
    if (word.empty()) return;
    std::string caption = mirvane::LoadStr(InTree ? SQuickTreeFind : SQuickCodeFind);
    if (dialog->ChooseAmong(View, view.get(), caption, word)) {
        // A cancelled choice among several shows nothing.
        if (dialog->SelectedObject) OpenModelObject(InTree, dialog->SelectedObject, View);
    } else {
        Warn(SNoSymbolFound, word);
    }
}

void OpenModelObject(bool InTree, TObject* Object, TCustomDisplayForm* View) {
    if (!Object) return;
    if (!InTree) {
        if (TManagerServices* m = ManagerServices()) m->GotoSymbol(true, Object);
        return;
    }
    // Only a representation form can select an object; with another kind of view, or none, nothing
    // happens.
    auto* target = dynamic_cast<TCustomRepresentationDisplayForm*>(View);
    if (!target) return;
    // Global routines pass through the method test, because TProcDescription derives from
    // TMethodDescription.
    bool selectable = dynamic_cast<TClassDescription*>(Object) || dynamic_cast<TFieldDescription*>(Object) ||
                      dynamic_cast<TMethodDescription*>(Object);
    if (!selectable) return;
    // Selected before the form is shown or activated, so this also happens for a hidden form.
    target->SelectObject(dynamic_cast<TRepObject*>(Object));
    if (target->Visible()) {
        if (!target->IsActiveWindow()) ActivateDisplayForm(target);
    } else {
        target->Show();
    }
}

void GotoClassDeclaration(TClassDescription* Class) {
    if (!Class) return;
    int32_t line = -1;
    FindClassDeclarationLine(Class->FileName(), Class, line);
    if (line > 0) {
        OpenFileAtLine(Class->FileName(), line);
    } else if (ShowWarnings()) {
        Warn(SClassDeclNotFound, Class->Name, Class->FileName());
    }
}

void GotoFieldDeclaration(TClassDescription* Class, TFieldDescription* Field) {
    if (!Class || !Field) return;
    int32_t line = -1;
    FindFieldDeclarationLine(Class->FileName(), Class, Field, line);
    if (line > 0) {
        OpenFileAtLine(Class->FileName(), line);
    } else if (ShowWarnings()) {
        Warn(SFieldDeclNotFound, Field->Name, Class->Name);
    }
}

void GotoMethodImplementation(TClassDescription* Owner, TMethodDescription* Member, TStrings* IncludingFiles,
                              bool Declaration) {
    if (!Member) return;
    auto* routine = dynamic_cast<TProcDescription*>(Member);
    // A routine knows its own file; a method is looked for starting from its class's file.
    std::string file = routine ? routine->FileName() : (Owner ? Owner->FileName() : std::string());
    if (!routine) {
        // A method without a class has no file to search. Past this point Owner is set for every
        // method, which the warning at the end relies on.
        if (!Owner) return;
        // These have no body outside the class declaration.
        if ((Member->Directives & (kAbstractBit | kInlineBit)) != 0 || Owner->Kind == ckInterface ||
            Owner->Kind == ckDispInterface)
            Declaration = true;
    }
    int32_t line = -1;
    // For a routine the owner is passed as nil even if the caller gave one, so the search is not
    // tied to a class.
    bool found = FindImplementationInFiles(file, IncludingFiles, Declaration, line, Member,
                                           routine ? nullptr : Owner) &&
                 line > 0;
    if (found) {
        OpenFileAtLine(file, line);
    } else if (ShowWarnings()) {
        if (routine)
            Warn(SRoutineImplNotFound, Member->Name, routine->FileName());
        else
            Warn(SMethodImplNotFound, Member->Name, Owner->Name);
    }
}

void GotoSourceOf(bool Implementation, TObject* Object, TStrings* IncludingFiles) {
    if (auto* field = dynamic_cast<TFieldDescription*>(Object)) {
        // Must be tested before the method case: a routine is also a TMethodDescription and would
        // otherwise be handled through OwnerClass.
        GotoFieldDeclaration(field->OwnerClass, field);
    } else if (auto* routine = dynamic_cast<TProcDescription*>(Object)) {
        GotoMethodImplementation(nullptr, routine, IncludingFiles, !Implementation);
    } else if (auto* method = dynamic_cast<TMethodDescription*>(Object)) {
        GotoMethodImplementation(method->OwnerClass, method, IncludingFiles, !Implementation);
    } else if (auto* cls = dynamic_cast<TClassDescription*>(Object)) {
        GotoClassDeclaration(cls);
    }
}

int32_t GotoDescription(TObject* Object, bool Open) {
    std::string name = GetQualifiedName(Object);
    std::string file = GetItemFileName(Object);
    // An object without a qualified name or a file has no marker to look for; like an unreadable
    // file, it gives -1.
    if (name.empty() || file.empty()) return -1;
    TMemoryStream stream;
    try {
        CopyFileTextToStream(file, &stream);
    } catch (const Exception&) {
        return -1;
    }
    // The marker search has to begin at the top, wherever the copy left the stream.
    stream.SetPosition(0);
    int32_t line = FindMarker(IsCppFile(file) ? lgCpp : lgPascal, &stream, mkDescBegin, name);
    if (line != -1 && Open) OpenFileAtLine(file, line);
    return line;
}

void PushEditorPosition() {
    if (!Settings || !Settings->EditorPositions) return;
    try {
        auto info = std::make_unique<TEditorFileInfo>();
        // The entry is handed to the stack only once it is filled; otherwise it is freed here.
        if (info->Fill()) Settings->EditorPositions->Add(std::move(info));
    } catch (const Exception&) {
        // A place that cannot be read is not stacked.
    }
}

void OpenFileAtLine(const std::string& FileName, int32_t Line) {
    int32_t offset = Settings ? std::max<int32_t>(Settings->EditorJumpOffSet, 0) : 5;
    Line = ClampLine(FileName, Line);
    TEditPos cursor{1, Line};
    TEditPos top{1, std::max<int32_t>(1, Line - offset)};
    // Has to come before the jump, or the stack would record the destination instead of the place
    // being left.
    PushEditorPosition();
    if (!GotoEditorPosition(FileName, cursor, top) && ShowWarnings()) Warn(SCannotOpenView, FileName);
}

void JumpBack() {
    if (!Settings || !Settings->EditorPositions || Settings->EditorPositions->Count() == 0) return;
    TEditorFileInfoList* stack = Settings->EditorPositions.get();
    TEditorFileInfo* last = stack->Items(stack->Count() - 1);
    // Everything needed is copied out first, since the stack owns the entry and Delete ends its
    // life.
    std::string file = last->FileName;
    TEditPos cursor{static_cast<int16_t>(last->CursorColumn), last->CursorLine};
    TEditPos top{static_cast<int16_t>(last->TopColumn), last->TopLine};
    stack->Delete(stack->Count() - 1);
    // Goes to the editor directly and not through OpenFileAtLine, which would push the present
    // place again and make repeated jumps swing between two places.
    if (!GotoEditorPosition(file, cursor, top) && ShowWarnings()) Warn(SCannotOpenView, file);
}
