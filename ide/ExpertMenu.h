// The add-in's menu in the IDE's main menu: its table, its install and
// removal, its enabled states and shortcuts, and the commands behind it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "toolsapi/ToolsAPI.h"

class TClassDescription;
class TMVSettings;

namespace mirvane::expert {

// Where a record goes.
enum class TMenuPlace { Never, TopLevel, Root, Submenu };

struct TMenuRecord {
    unsigned Caption;  // resource string
    const char* Name;
    TMenuPlace Place;
    bool Separator;
    bool ProjectOnly;                 // enabled only while a project is open
    uint16_t TMVSettings::*ShortCut;  // the settings' hot key, or none
    void (*Command)();                // none for the root, the submenu and separators
};

enum : int {
    miRoot = 0,
    miClassView = 2,
    miOptions = 5,
    miProjectOptions = 6,
    miExportHelp = 8,
    miCodeInsert = 21,
    miAbout = 28,
    MenuItemCount = 29
};
extern const std::array<TMenuRecord, MenuItemCount> MenuTable;

using TMenuItems = std::array<TIMenuItemIntf*, MenuItemCount>;

// Puts the root after the IDE's Project menu and appends every entry at its
// parent's end; an entry the IDE refuses is skipped with its children.
// Nothing without a main menu, Project menu or "ProjectAddItem".
void InstallMenuItems(TMenuItems& Items);
// Destroys the inserted items, children before their parent, and clears
// the slots.
void RemoveMenuItems(TMenuItems& Items);
// Shortcuts from the settings; the project-only entries enabled exactly
// while the project settings hold a project.
void UpdateMenuItemsState(TMenuItems& Items);

// The project class named by the word at the editor cursor, or none.
TClassDescription* CurrentClassFromEditor();

// What the options and project options commands re-apply for a change set
// of their dialogs.
void ApplyOptionChanges(uint32_t Changes);
void ApplyProjectOptionChanges(uint32_t Changes);

// Marker kinds of the code-insert submenu: 1-3 the markers, 0 the
// description block.
void InsertMarkerCommand(int Kind);

// A failure at the IDE's edge (a notifier, the timer, a menu click) is
// shown by the IDE; nothing crosses into it.
void Guarded(const std::function<void()>& Action);

// Resource strings of the menu and its commands.
enum : unsigned {
    SParseImplementationChanged = 65457,
    SCouldNotInsert = 65473,
    SChooseClass = 65485,
    SChooseMethod = 65486,
    SChooseDescribed = 65487,
    SLoadNewClassInfo = 65507,
    SClassInfoMissing = 65508,
    SLoadPrivateClassInfo = 65509,
    SSavePrivateClassInfo = 65510,
};

}  // namespace mirvane::expert
