// What the member dialogs asked of the manager, for tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "generate/code/NewDialog.h"

namespace mirvane::test {

class RecordingServices : public TMemberDialogServices {
public:
    void OpenFileAtLine(const std::string& FileName, int Line) override { Opened.emplace_back(FileName, Line); }
    void ClassFileChanged(TClassDescription* Class, bool InProject) override { Changed.emplace_back(Class, InProject); }
    TClasslist* ProjectModel() override { return Project; }
    void ShowHelp(int Topic) override { Help.push_back(Topic); }

    TClasslist* Project = nullptr;
    std::vector<std::pair<std::string, int>> Opened;
    std::vector<std::pair<TClassDescription*, bool>> Changed;
    std::vector<int> Help;
};

}  // namespace mirvane::test
