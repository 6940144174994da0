// The member dialogs' lists beside the add-in library ("c++types.lst",
// "messages.lst"), fed arbitrary bytes and loaded into the combo of the add
// method dialog that shows them, as a dialog's start does. Loading never
// crashes, hangs or leaks; every item is one line of the file; no more
// items than the file has lines; and loading again over the same items
// gives them again (a list replaces what the combo held).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "ScratchFolder.h"
#include "core/project/MVSettings.h"
#include "generate/code/AddMethod.h"

namespace mirvane::fuzz {

struct TListWorld {
    TListWorld() : Folder(ScratchFolder("member-list-fuzz").string()) {
        SettingsObject = std::make_unique<TMVSettings>(std::string());
        SettingsObject->ModuleFileName = Folder + "/libmirvol.so";
        Settings = SettingsObject.get();
        Dialog = mirvane::Make<TAddMethodDLG>(Application);
    }
    std::string Folder;
    std::unique_ptr<TMVSettings> SettingsObject;
    TAddMethodDLG* Dialog = nullptr;
};

inline TListWorld& ListWorld() {
    static auto* world = new TListWorld;  // lives for the process
    return *world;
}

[[noreturn]] inline void ListFail(const char* Target, const std::string& Why) {
    std::fprintf(stderr, "%s: %s\n", Target, Why.c_str());
    __builtin_trap();
}

// Messages: the messages list into the message combo, else the types list
// into the result type combo.
inline int FuzzMemberDialogList(const char* Target, bool Messages, const uint8_t* Data, size_t Size) {
    TListWorld& world = ListWorld();
    const std::string file = world.Folder + (Messages ? "/messages.lst" : "/c++types.lst");
    const std::string bytes(reinterpret_cast<const char*>(Data), Size);
    if (!WriteBytes(file, bytes)) return 0;
    TComboBox* combo = Messages ? world.Dialog->MessageIDCHB : world.Dialog->FunctionResultTypeCOB;
    auto load = [&] {
        if (Messages) world.Dialog->LoadMessagesList(combo);
        else world.Dialog->LoadTypesList(combo);
    };
    combo->Items()->Clear();
    load();
    TStrings* items = combo->Items();
    size_t lines = 1;
    for (const char c : bytes) lines += c == '\n' || c == '\r';
    if (static_cast<size_t>(items->Count()) > lines) ListFail(Target, "more items than the file has lines");
    const std::string first = items->Text();
    for (int i = 0; i < items->Count(); ++i)
        if (items->Strings(i).find_first_of("\r\n") != std::string::npos) ListFail(Target, "an item holds a line break");
    load();
    if (items->Text() != first) ListFail(Target, "a second load gives other items");
    return 0;
}

}  // namespace mirvane::fuzz
