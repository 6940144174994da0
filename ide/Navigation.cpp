#include "ide/Navigation.h"

#include <algorithm>
#include <memory>

#include "core/model/ClassDescription.h"
#include "core/model/FieldDescription.h"
#include "core/model/MethodDescription.h"
#include "core/model/ModelNames.h"
#include "core/model/SourceUtils.h"
#include "core/project/MVSettings.h"
#include "core/source/EditorStreams.h"
#include "core/source/Locators.h"
#include "generate/code/SourceMarkers.h"
#include "vcl/Dialogs.h"
#include "win/Resources.h"

using namespace mirvane::nav;

namespace {

constexpr uint16_t kAbstractBit = 1u << 3;
constexpr uint16_t kInlineBit = 1u << 13;

bool ShowWarnings() { return Settings && Settings->ShowWarnings; }

void Warn(unsigned Id, const std::string& A, const std::string& B = {}) {
    MessageDlg(Format(mirvane::LoadStr(Id).c_str(), A, B), mtWarning, TMsgDlgButtons{mbOK}, 0);
}

// Lines of a text: CR LF, LF and CR each end one; a last line without a
// break counts, an empty text has one line.
int32_t LineCount(const std::string& Text) {
    int32_t lines = 1;
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\r') {
            if (i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
            ++lines;
        } else if (Text[i] == '\n') {
            ++lines;
        }
    }
    return lines;
}

int32_t ClampLine(const std::string& FileName, int32_t Line) {
    if (Line < 1) return 1;
    try {
        return std::min(Line, LineCount(GetFileText(FileName)));
    } catch (const Exception&) {
        return Line;  // the open below reports the failure
    }
}

}  // namespace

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
    std::string file = routine ? routine->FileName() : (Owner ? Owner->FileName() : std::string());
    if (!routine) {
        if (!Owner) return;
        // These have no body outside the class declaration.
        if ((Member->Directives & (kAbstractBit | kInlineBit)) != 0 || Owner->Kind == ckInterface ||
            Owner->Kind == ckDispInterface)
            Declaration = true;
    }
    int32_t line = -1;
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
    if (name.empty() || file.empty()) return -1;
    TMemoryStream stream;
    try {
        CopyFileTextToStream(file, &stream);
    } catch (const Exception&) {
        return -1;
    }
    stream.SetPosition(0);
    int32_t line = FindMarker(IsCppFile(file) ? lgCpp : lgPascal, &stream, mkDescBegin, name);
    if (line != -1 && Open) OpenFileAtLine(file, line);
    return line;
}

void PushEditorPosition() {
    if (!Settings || !Settings->EditorPositions) return;
    try {
        auto info = std::make_unique<TEditorFileInfo>();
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
    PushEditorPosition();
    if (!GotoEditorPosition(FileName, cursor, top) && ShowWarnings()) Warn(SCannotOpenView, FileName);
}

void JumpBack() {
    if (!Settings || !Settings->EditorPositions || Settings->EditorPositions->Count() == 0) return;
    TEditorFileInfoList* stack = Settings->EditorPositions.get();
    TEditorFileInfo* last = stack->Items(stack->Count() - 1);
    std::string file = last->FileName;
    TEditPos cursor{static_cast<int16_t>(last->CursorColumn), last->CursorLine};
    TEditPos top{static_cast<int16_t>(last->TopColumn), last->TopLine};
    stack->Delete(stack->Count() - 1);
    if (!GotoEditorPosition(file, cursor, top) && ShowWarnings()) Warn(SCannotOpenView, file);
}
