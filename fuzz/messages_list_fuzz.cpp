// Feeds arbitrary bytes to the add method dialog's message list
// ("messages.lst"); see MemberDialogList.h for what must hold.
#include "MemberDialogList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return mirvane::fuzz::FuzzMemberDialogList("messages_list_fuzz", true, data, size);
}
