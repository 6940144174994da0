// The editor streams' error message as the add-in shows it: a modal error
// message with an OK button. Installed when the add-in library loads; like
// the caption hook (EIEditorCaption.cpp) it lives in the add-in library
// alone.
#include "core/source/EditorStreams.h"
#include "vcl/Dialogs.h"

namespace {

const bool gInstalled = [] {
    SetEditorMessageHook([](const std::string& Message) { MessageDlg(Message, mtError, TMsgDlgButtons{mbOK}, 0); });
    return true;
}();

}  // namespace
