#include "controls/ppplabel.h"

#include "win/Window.h"

std::string TPPPLabel::GetLabelText() {
    std::string caption = Caption();
    if (WordWrap()) return caption;
    TCanvas* c = Canvas();
    // Measuring outside a paint needs a DC of its own, as the auto size does.
    HDC screen = nullptr;
    if (!c->HandleAllocated()) {
        screen = GetDC(nullptr);
        c->SetHandle(screen);
    }
    std::string text = caption;
    try {
        c->SetFont(Font());
        const int width = ClientWidth();
        if (c->TextWidth(caption) > width) {
            size_t n = caption.size();
            while (width < c->TextWidth(text) && n >= 2) {
                --n;
                text = caption.substr(0, n) + "...";
            }
        }
    } catch (...) {
        if (screen != nullptr) {
            c->SetHandle(nullptr);
            ReleaseDC(nullptr, screen);
        }
        throw;
    }
    if (screen != nullptr) {
        c->SetHandle(nullptr);
        ReleaseDC(nullptr, screen);
    }
    return text;
}
