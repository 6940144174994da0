// The process's text clipboard.
#include "vcl/Clipbrd.h"

#include <mutex>

namespace {
struct ClipboardState {
    std::mutex lock;
    bool hasText = false;
    std::string text;
};
ClipboardState& State() {
    static auto* state = new ClipboardState();
    return *state;
}
}  // namespace

std::string TClipboard::AsText() const {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().hasText ? State().text : std::string();
}

void TClipboard::SetAsText(const std::string& Value) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().text = Value;
    State().hasText = true;
}

bool TClipboard::HasFormat(UINT Format) const {
    std::lock_guard<std::mutex> guard(State().lock);
    return Format == CF_TEXT && State().hasText;
}

void TClipboard::Clear() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().text.clear();
    State().hasText = false;
}

void TClipboard::Open() {}
void TClipboard::Close() {}

TClipboard* Clipboard() {
    static auto* clipboard = new TClipboard();
    return clipboard;
}
