// Feeds arbitrary bytes to the member dialogs' type list ("c++types.lst");
// see MemberDialogList.h for what must hold.
#include "MemberDialogList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return mirvane::fuzz::FuzzMemberDialogList("cpp_types_list_fuzz", false, data, size);
}
