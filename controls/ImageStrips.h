// The add-in's picture strips ("MIRVANE_RESID_CLASSVIEW",
// "MIRVANE_RESID_FILEVIEW"): one image per model kind, on olive.
#pragma once

#include <string>

#include "vcl/Graphics.h"

namespace mirvane {
// Replaces the list's images by the add-in's bitmap resource Name, cut
// into images as wide as the list, olive transparent. False when missing.
bool LoadImageStrip(TCustomImageList* List, const std::string& Name);
}  // namespace mirvane
