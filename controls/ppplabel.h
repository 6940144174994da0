// A label that shortens its caption with "..." when it does not fit on one
// line. Shared with setup, so it uses nothing but the platform.
#pragma once

#include <string>

#include "vcl/StdCtrls.h"

class TPPPLabel : public TCustomLabel {
public:
    using TCustomLabel::TCustomLabel;

    // The text drawn: the caption, or while word wrap is off and it is wider
    // than the client area, its longest start that fits with "..." behind
    // it (at least one character).
    std::string DisplayText() { return GetLabelText(); }

protected:
    std::string GetLabelText() override;
};
