// A small in-memory IDE behind the tool services, for tests: files opened
// from the disk into edit buffers with an undo stack, modules (a C++ unit is
// one module for its ".cpp" and header, the header's buffer its auxiliary
// editor), one view per buffer, the undoable writer, a project with units,
// and the add-in and module notifications of opening and closing files. It
// has no main menu.
//
// Writer: it works on the buffer's text as it was when the writer was
// created. CopyTo(Pos) copies that original text from the writer's point up
// to Pos; a Pos before the point or past the original's end answers False
// and changes nothing. Insert adds text at the point; Position is the point
// in the new text. When the writer is released the new text (with the rest
// of the original after the point) replaces the buffer's as one undo step.
// One writer per buffer at a time: a second one is refused (nil).
//
// Every interface handed out refers to its file weakly: after the file is
// closed, or the fake is gone, it answers nil, False, empty or 0 until it is
// released.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolsapi/ToolsAPI.h"

namespace mirvane::test {

class FakeToolServices : public TIToolServices {
public:
    struct State;

    FakeToolServices();
    ~FakeToolServices() override;

    // TIToolServices
    std::string GetProjectName() override;
    bool EnumProjectUnits(TProjectEnumProc EnumProc, void* Param) override;
    TIModuleInterface* GetModuleInterface(const std::string& FileName) override;
    TIMainMenuIntf* GetMainMenu() override;
    bool AddNotifier(TIAddInNotifier* Notifier) override;
    bool RemoveNotifier(TIAddInNotifier* Notifier) override;
    void RaiseException(const std::string& Message) override;
    bool OpenFile(const std::string& FileName) override;
    bool ReloadFile(const std::string& FileName) override;
    bool IsFileOpen(const std::string& FileName) override;
    std::string GetCurrentFile() override;
    bool CreateModule(const std::string& ModuleName, TStream* Source, TStream* Form,
                      TCreateModuleFlags CreateFlags) override;

    // The test's side.
    // Closes the file's module: module notifiers hear code 0, add-in
    // notifiers code 2 first. False when it is not open.
    bool CloseFile(const std::string& FileName);
    // The buffer of an open file (source or header); "" when not open.
    std::string BufferText(const std::string& FileName) const;
    // Typing: Text goes in at Offset (clamped to the text) as one undo step.
    bool TypeText(const std::string& FileName, int32_t Offset, const std::string& Text);
    // Undoes the newest step; False when there is none.
    bool Undo(const std::string& FileName);
    int UndoCount(const std::string& FileName) const;
    bool IsModified(const std::string& FileName) const;
    // Puts the file's buffer on view (the current file is then its unit's
    // source file) and its cursor and top line where given.
    bool ShowFile(const std::string& FileName, TEditPos Cursor = {1, 1}, TEditPos Top = {1, 1});
    TEditPos CursorOf(const std::string& FileName) const;
    TEditPos TopOf(const std::string& FileName) const;
    void SetProject(const std::string& ProjectName, const std::vector<std::string>& Units);
    // Names given to CreateModule, and the messages handed to RaiseException.
    std::vector<std::string> CreatedModules() const;
    std::vector<std::string> RaisedMessages() const;
    int ShowSourceCount() const;
    int ShowFormCount() const;
    // Open calls that reached the fake, and reloads.
    int OpenCount() const;
    int ReloadCount() const;

private:
    std::shared_ptr<State> FState;
};

}  // namespace mirvane::test
