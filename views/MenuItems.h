// Popup menus built in code, item by item, as the windows' forms list them.
#pragma once

#include "vcl/Menus.h"

namespace mirvane::views {

// Appends an item (a separator for "-"); a null Name leaves it unnamed.
inline TMenuItem* AddMenuItem(TPopupMenu* Menu, const char* Name, const char* Caption) {
    auto* item = new TMenuItem(Menu);
    if (Name) item->SetName(Name);
    item->SetCaption(Caption);
    Menu->Items()->Add(item);
    return item;
}

}  // namespace mirvane::views
