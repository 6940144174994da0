#include "views/CodeTemplateChange2.h"

#include <vector>

#include "controls/HelpCalls.h"
#include "views/DialogControls.h"
#include "win/Resources.h"

using mirvane::dialogs::Place;

std::string mirvane::templatedlg::ExampleOf(const TCodeTemplate& Template) {
    std::vector<std::string> samples(Template.Samples.begin(), Template.Samples.end());
    std::string result;
    BuildCode(Template, samples, result);
    return result;
}

TCodeTemplateChange2DLG::TCodeTemplateChange2DLG(TComponent* AOwner) : TForm(AOwner) {
    SetName("CodeTemplateChange2DLG");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(481);
    SetClientHeight(393);
    SetKeyPreview(true);
    MessageL = Place<TLabel>(this, "MessageL",
                             "A template parameter is only recognised when it is terminated with '$' or '%' on both "
                             "sides. Use '$' if you want the generator to remove the leading or following space in "
                             "case the parameter evaluates to empty.",
                             8, 8, 465, 40);
    MessageL->SetAutoSize(false);
    MessageL->SetWordWrap(true);
    MessageL->SetBounds(8, 8, 465, 40);
    Place<TLabel>(this, "ParametersCaptionL", "Parameters:", 8, 54, 70, 13);
    ParametersL = Place<TLabel>(this, "ParametersL", "", 84, 54, 389, 13);
    CodeGenMemo = Place<TMemo>(this, "CodeGenMemo", 8, 72, 465, 121);
    CodeGenMemo->SetScrollBars(ssBoth);
    CodeGenMemo->SetWantTabs(true);
    CodeGenMemo->OnChange = [this](TObject*) {
        if (!FFilling) BuildExample();
    };
    Place<TLabel>(this, "ExampleAssignmentL", "Example values:", 8, 198, 90, 13);
    ExampleAssignmentMemo = Place<TMemo>(this, "ExampleAssignmentMemo", 8, 214, 465, 37);
    ExampleAssignmentMemo->SetReadOnly(true);
    Place<TLabel>(this, "ExampleL", "Example:", 8, 256, 60, 13);
    ExampleMemo = Place<TMemo>(this, "ExampleMemo", 8, 272, 465, 81);
    ExampleMemo->SetReadOnly(true);
    ExampleMemo->SetScrollBars(ssBoth);
    OkBTN = Place<TButton>(this, "OkBTN", "&Ok", 318, 361, 75, 25);
    OkBTN->SetDefault(true);
    OkBTN->SetModalResult(mrOk);
    CancelBTN = Place<TButton>(this, "CancelBTN", "&Cancel", 398, 361, 75, 25);
    CancelBTN->SetCancel(true);
    CancelBTN->SetModalResult(mrCancel);
    SetActiveControl(CodeGenMemo);
}

void TCodeTemplateChange2DLG::Prepare(const TCodeTemplate& Template) {
    FFilling = true;
    WorkingCopy = Template;
    std::string names, pairs;
    for (int i = 0; i < WorkingCopy.Count && i < static_cast<int>(WorkingCopy.Names.size()); ++i) {
        if (i > 0) {
            names += ", ";
            pairs += ", ";
        }
        names += WorkingCopy.Names[static_cast<size_t>(i)];
        pairs += WorkingCopy.Names[static_cast<size_t>(i)] + "=" + WorkingCopy.Samples[static_cast<size_t>(i)];
    }
    ParametersL->SetCaption(names);
    ExampleAssignmentMemo->SetText(pairs);
    SetCaption(Format(mirvane::LoadStr(mirvane::templatedlg::SCaption).c_str(), WorkingCopy.Name));
    CodeGenMemo->SetText(WorkingCopy.Text);
    FFilling = false;
    BuildExample();
}

void TCodeTemplateChange2DLG::BuildExample() {
    WorkingCopy.Text = CodeGenMemo->Text();
    ExampleMemo->SetText(mirvane::templatedlg::ExampleOf(WorkingCopy));
}

bool TCodeTemplateChange2DLG::Execute(TCodeTemplate& Template) {
    Prepare(Template);
    if (ShowModal() != mrOk) return false;
    Template.Text = CodeGenMemo->Text();
    return true;
}

void TCodeTemplateChange2DLG::KeyDown(WORD& Key, TShiftState Shift) {
    if (mirvane::dialogs::HelpKey(Key, mirvane::templatedlg::kHelpContext)) return;
    TForm::KeyDown(Key, Shift);
}
