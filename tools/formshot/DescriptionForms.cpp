// The add description dialog as formshot shows it: opened from the menu
// outside any class, so nothing is chosen yet and OK and Apply are grey.
#include "generate/code/AddDescription.h"
#include "tools/formshot/FormGallery.h"

namespace {

[[maybe_unused]] const bool registered = mirvane::gallery::RegisterForm(
    "code.adddescription", "the add description dialog opened without an item",
    [](TComponent* Owner) -> TCustomForm* { return mirvane::Make<TAddDescriptionDLG>(Owner); });

}  // namespace
