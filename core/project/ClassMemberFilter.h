// Which members the class browser shows, by kind and visibility.
#pragma once

#include <array>
#include <cstdint>

#include "vcl/Classes.h"

class TRegIniFile;

class TClassMemberFilter : public TObject {
public:
    // Member kinds.
    enum : int { mfField = 0, mfMethod = 1, mfProperty = 2 };

    TClassMemberFilter() { Shown.fill(true); }

    // False for a kind or visibility outside the table.
    bool IsShown(int Kind, int Visibility) const;
    // Private and protected change alone; public, published and automated
    // change together.
    void SetShown(int Kind, int Visibility, bool Flag);
    // Section "Filter": one Boolean "F" + kind + visibility per entry. Reads
    // keep the current values as defaults and raise, after reading every
    // value, the first failure met.
    void LoadFromRegistry(TRegIniFile* RegIni);
    void SaveToRegistry(TRegIniFile* RegIni);

    // Entry 5 * kind + visibility.
    std::array<bool, 15> Shown;
};
