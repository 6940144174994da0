/*
 * Cuts a bitmap resource of this module into an image list, if given one.
 */
#include "controls/ImageStrips.h"

#include "win/Resources.h"

bool mirvane::LoadImageStrip(TCustomImageList* List, const std::string& Name) {
    if (!List) return false;
    return List->GetInstRes(HInstance(), rtBitmap, Name, List->Width(), {}, clOlive);
}
