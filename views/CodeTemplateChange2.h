// The code template edit dialog: the text of one code template on a
// working copy, its placeholders and sample values, and the example the
// sample values give, rebuilt as the text changes.
#pragma once

#include <string>

#include "core/project/CodeTemplates.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace mirvane::templatedlg {
enum : unsigned { SCaption = 65395 };
inline constexpr int kHelpContext = 840;
// The template's text with its own sample values.
std::string ExampleOf(const TCodeTemplate& Template);
}  // namespace mirvane::templatedlg

class TCodeTemplateChange2DLG : public TForm {
public:
    explicit TCodeTemplateChange2DLG(TComponent* AOwner);

    // True after OK, with Template's text replaced by the edited one.
    bool Execute(TCodeTemplate& Template);
    // Loads the working copy into the controls (Execute's first step).
    void Prepare(const TCodeTemplate& Template);

    TLabel* MessageL;
    TLabel* ParametersL;
    TMemo* CodeGenMemo;
    TMemo* ExampleAssignmentMemo;
    TMemo* ExampleMemo;
    TButton* OkBTN;
    TButton* CancelBTN;

    TCodeTemplate WorkingCopy;

protected:
    void KeyDown(WORD& Key, TShiftState Shift) override;

private:
    void BuildExample();
    bool FFilling = false;
};
