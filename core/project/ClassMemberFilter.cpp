#include "core/project/ClassMemberFilter.h"

#include "core/model/ModelNames.h"
#include "core/project/OptionReading.h"
#include "vcl/Registry.h"

namespace {

constexpr const char* kSection = "Filter";

bool InTable(int Kind, int Visibility) { return Kind >= 0 && Kind <= 2 && Visibility >= 0 && Visibility <= 4; }

std::string KeyOf(int Kind, int Visibility) { return "F" + IntToStr(Kind) + IntToStr(Visibility); }

}  // namespace

bool TClassMemberFilter::IsShown(int Kind, int Visibility) const {
    return InTable(Kind, Visibility) && Shown[static_cast<size_t>(5 * Kind + Visibility)];
}

void TClassMemberFilter::SetShown(int Kind, int Visibility, bool Flag) {
    if (!InTable(Kind, Visibility)) return;
    if (Visibility == vsPrivate || Visibility == vsProtected) {
        Shown[static_cast<size_t>(5 * Kind + Visibility)] = Flag;
        return;
    }
    for (int v : {vsPublic, vsPublished, vsAutomated}) Shown[static_cast<size_t>(5 * Kind + v)] = Flag;
}

void TClassMemberFilter::LoadFromRegistry(TRegIniFile* RegIni) {
    mirvane::project::TLoadGuard guard;
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 5; ++v) {
            bool& entry = Shown[static_cast<size_t>(5 * k + v)];
            entry = mirvane::project::GuardedBool(guard, *RegIni, kSection, KeyOf(k, v), entry);
        }
    guard.Finish();
}

void TClassMemberFilter::SaveToRegistry(TRegIniFile* RegIni) {
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 5; ++v) RegIni->WriteBool(kSection, KeyOf(k, v), Shown[static_cast<size_t>(5 * k + v)]);
}
