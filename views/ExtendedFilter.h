// The class filter dialog: one named filter of the project's class filters,
// its name, where it applies, how its conditions combine, and one row each
// of name, ancestor and file-name conditions with their match kind.
#pragma once

#include <string>

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TFilterDescription;
class TFilterList;

namespace mirvane::filterdlg {
enum : unsigned { SFilterNameRules = 65456 };
inline constexpr int kHelpContext = 810;
// Whether Name (trimmed) can name a filter of the list: not empty, one that
// the project settings file can store as a section and read back, and no
// other filter than Self with a name equal to it as the file compares
// section names.
bool IsValidFilterName(const std::string& Name, const TFilterList* Filters, const TFilterDescription* Self);
}  // namespace mirvane::filterdlg

class TExtendedFilterDLG : public TForm {
public:
    explicit TExtendedFilterDLG(TComponent* AOwner);

    // Filters: the list whose names must stay unique (the project's when
    // nil). True after OK, with the filter rewritten.
    bool Execute(TFilterDescription* AFilter, TFilterList* Filters = nullptr);
    // Loads the filter into the controls (Execute's first step).
    void Prepare(TFilterDescription* AFilter, TFilterList* Filters);

    void OkBTNClick();

    TLabel* FilterNameL;
    TEdit* FilterNameE;
    TGroupBox* ApplyGB;
    TCheckBox* ApplyToProjectCHB;
    TCheckBox* ApplyToExternalsCHB;
    TGroupBox* ShowGB;
    TLabel* NameL;
    TEdit* NameE;
    TRadioButton* NameContainRB;
    TRadioButton* NameExactRB;
    TRadioButton* NameBeginRB;
    TLabel* AncestorL;
    TEdit* AncestorE;
    TRadioButton* AncestorContainRB;
    TRadioButton* AncestorExactRB;
    TRadioButton* AncestorBeginRB;
    TLabel* FileL;
    TEdit* FileE;
    TRadioButton* FileContainRB;
    TRadioButton* FileExactRB;
    TRadioButton* FileBeginRB;
    TLabel* MatchL;
    TRadioButton* MatchAnyRB;
    TRadioButton* MatchAllRB;
    TLabel* HintL;
    TButton* OkBTN;
    TButton* CancelBTN;

    TFilterDescription* Filter = nullptr;  // the caller's
    TFilterList* FilterList = nullptr;     // not owned

protected:
    void KeyDown(WORD& Key, TShiftState Shift) override;

private:
    struct Row {
        TEdit* Edit;
        TRadioButton* Contain;
        TRadioButton* Exact;
        TRadioButton* Begin;
    };
    Row Rows(int FilterType) const;
    void LoadFilter();
    void StoreFilter();
};

// Runs the dialog on Filter (new or of Filters) and frees it; true after OK.
bool ExecuteExtendedFilterDialog(TFilterDescription* Filter, TFilterList* Filters);
