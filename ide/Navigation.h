// The moves between the class model and the IDE editor that every window
// and menu command shares: open a model object's declaration,
// implementation or description comment, open a file at a line while the
// place the editor was at goes on the settings' position stack, and jump
// back to it. Main thread only; the class lists are read without the model
// lock.
#pragma once

#include <cstdint>
#include <string>

class TClassDescription;
class TFieldDescription;
class TMethodDescription;
class TObject;
class TStrings;
class TCustomDisplayForm;

namespace mirvane::nav {
// The message texts, by resource number.
enum : unsigned {
    SClassDeclNotFound = 65523,
    SFieldDeclNotFound = 65524,
    SMethodImplNotFound = 65525,
    SRoutineImplNotFound = 65526,
    SCannotOpenView = 65505,
    SNoSymbolFound = 65472,
    SQuickTreeFind = 65409,
    SQuickCodeFind = 65410,
};
}  // namespace mirvane::nav

// The find dialog over both models (the word at the cursor to start with,
// unless NoCursorWord); the chosen object opens in its source or in View.
void ExecuteFindDialog(TCustomDisplayForm* View, TClassDescription* SelectedClass, bool NoCursorWord);
// Every symbol named like the word at the cursor, to choose from when there
// are several; nothing found is always told.
void FindSymbolAtCursor(bool InTree, TCustomDisplayForm* View);
// InTree: selected in View (classes, fields, routines and methods only);
// else its source opens and it joins the browse history.
void OpenModelObject(bool InTree, TObject* Object, TCustomDisplayForm* View);

// By the object's kind: a field's declaration, a routine's or method's
// implementation (its declaration unless Implementation), a class's
// declaration; anything else does nothing.
void GotoSourceOf(bool Implementation, TObject* Object, TStrings* IncludingFiles);
void GotoClassDeclaration(TClassDescription* Class);
void GotoFieldDeclaration(TClassDescription* Class, TFieldDescription* Field);
// Owner is the method's class, or none for a global routine. Abstract and
// inline methods and those of interfaces open their declaration.
void GotoMethodImplementation(TClassDescription* Owner, TMethodDescription* Member, TStrings* IncludingFiles,
                              bool Declaration);
// The line of the object's description marker in its file's current text,
// -1 when there is none; with Open the file is opened there.
int32_t GotoDescription(TObject* Object, bool Open);

// Cursor on Line (below 1: line 1; past the end: the last line), the view's
// top EditorJumpOffSet lines above it (never above line 1).
void OpenFileAtLine(const std::string& FileName, int32_t Line);
// The current file's place onto the position stack; failures are swallowed.
void PushEditorPosition();
// Back to the newest stacked place, which leaves the stack.
void JumpBack();
