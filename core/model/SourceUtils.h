// Small stateless helpers that many windows and generators share: node
// texts, tabs and the identifier under a column, the names and files of
// model objects, forms created on demand and form files beside sources,
// starting a program, one-line comments, file kinds and paths.
#pragma once

#include <functional>
#include <new>
#include <string>

#include "core/util/FileTypes.h"  // IsCppFile
#include "vcl/Classes.h"

class TClassDescription;
class TFileDescription;

// Node texts: a maximum outside 1..229 counts as 230. A longer text keeps
// its first (maximum - 3) characters (none when that is below 0), trimmed,
// followed by "..."; a text that fits comes back as it is.
std::string ShortenText(const std::string& Text, int MaxLength);
// Every TAB becomes Blanks blanks (none for 0 or less).
std::string ExpandTabs(const std::string& Text, int Blanks);
// The identifier that covers the 1-based column or ends right before it,
// else empty; with a TabWidth other than -1 the tabs are expanded first.
std::string GetIdentifierAtColumn(const std::string& Line, int Column, int TabWidth);

// Class, routine, file: its name; field or method: "Owner.Name"; else empty.
std::string GetQualifiedName(TObject* Item);
// The source that declares the item (a file description: its full name).
std::string GetItemFileName(TObject* Item);
// A class itself, a member's class, nil for anything else (routines too).
TClassDescription* GetOwnerClass(TObject* Item);

// Whether the file named like the source with the extension ".DFM" exists
// (in any letter case; either separator).
bool FormFileExists(const std::string& SourceFileName);
bool HasFormFile(TFileDescription* File);

// Starts the program (a path, never split) with the parameters (split by the
// Windows rules) in the working folder, shown in its current size and place;
// does not wait. True when it started.
bool RunProgram(const std::string& Program, const std::string& Parameters, const std::string& WorkingFolder);

// "(* x *)" gives "x" and the style '(', "// x" gives "x" and '/', "{ x }"
// gives " x " and '{'; anything else comes back unchanged, Style untouched.
std::string StripLineComment(const std::string& Text, char& Style);

// Resolves "." and ".." and joins the parts with backslashes; either
// separator is read.
std::string NormalizePath(const std::string& Path);

// ---------------------------------------------------------------------------
// Forms on demand. The owner of such forms (the application object) comes
// from a hook that the windows set, so this layer needs no forms.

namespace mirvane {
using FormOwnerHook = std::function<TComponent*()>;
// Answers the hook set before.
FormOwnerHook SetFormOwnerHook(FormOwnerHook Hook);
// The hook's answer; nil without a hook.
TComponent* FormOwner();
}  // namespace mirvane

// When Form is nil, a new TFormClass is made with the form owner as its
// owner; Form points at it before its constructor runs (form code may reach
// the form through that variable while it is being built). When the
// constructor raises, Form is nil again and the exception passes on. A form
// that exists is reused.
template <class TFormClass>
void CreateFormIfNeeded(TFormClass*& Form) {
    static_assert(!requires { TFormClass::operator new(sizeof(TFormClass)); },
                  "a form class with its own allocation would be freed with the wrong one");
    if (Form) return;
    TComponent* owner = mirvane::FormOwner();
    // The same allocation that the delete of the form will release.
    void* memory = alignof(TFormClass) > __STDCPP_DEFAULT_NEW_ALIGNMENT__
                       ? ::operator new(sizeof(TFormClass), std::align_val_t(alignof(TFormClass)))
                       : ::operator new(sizeof(TFormClass));
    Form = static_cast<TFormClass*>(memory);
    try {
        ::new (memory) TFormClass(owner);
    } catch (...) {
        Form = nullptr;
        if constexpr (alignof(TFormClass) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
            ::operator delete(memory, std::align_val_t(alignof(TFormClass)));
        else
            ::operator delete(memory);
        throw;
    }
}
