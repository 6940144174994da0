#include "views/AddDomain.h"

#include "core/model/DomainList.h"
#include "views/DialogControls.h"
#include "win/Resources.h"

using mirvane::dialogs::Place;

TDomainDLG::TDomainDLG(TComponent* AOwner) : TForm(AOwner) {
    SetName("DomainDLG");
    SetCaption("Add Domain");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(281);
    SetClientHeight(81);
    NameL = Place<TLabel>(this, "NameL", "&Name:", 8, 12, 40, 13);
    NameEdit = Place<TEdit>(this, "NameEdit", 56, 8, 217, 21);
    NameL->SetFocusControl(NameEdit);
    NameEdit->OnChange = [this](TObject*) { NameEditChange(); };
    OkBTN = Place<TButton>(this, "OkBTN", "&Ok", 118, 48, 75, 25);
    OkBTN->SetDefault(true);
    OkBTN->SetEnabled(false);
    // No modal result: the handler closes the dialog once the name passed.
    OkBTN->OnClick = [this](TObject*) { OkBTNClick(); };
    CancelBTN = Place<TButton>(this, "CancelBTN", "&Cancel", 198, 48, 75, 25);
    CancelBTN->SetCancel(true);
    CancelBTN->SetModalResult(mrCancel);
    SetActiveControl(NameEdit);
}

bool TDomainDLG::ExecuteAdd(TDomainList* ADomains) {
    Domains = ADomains;
    EditedDomain = nullptr;
    NameEdit->SetText("");
    NameEditChange();
    return ShowModal() == mrOk;
}

bool TDomainDLG::ExecuteEdit(TDomainList* ADomains, TDomain* Domain) {
    Domains = ADomains;
    EditedDomain = Domain;
    NameEdit->SetText(Domain ? Domain->Name : std::string());
    NameEditChange();
    return ShowModal() == mrOk;
}

void TDomainDLG::OkBTNClick() {
    // One trimmed name for the check and for the change, compared as the
    // list compares its domains.
    std::string name = Trim(NameEdit->Text());
    TDomain* same = name.empty() || !Domains ? nullptr : Domains->FindDomain(name);
    if (name.empty() || !Domains || (same && same != EditedDomain))
        throw EDuplicateDomainError(mirvane::LoadStr(mirvane::domaindlg::SDuplicateDomain));
    if (EditedDomain) EditedDomain->SetName(name);
    else if (!Domains->AddDomain(name))
        throw EDuplicateDomainError(mirvane::LoadStr(mirvane::domaindlg::SDuplicateDomain));
    SetModalResult(mrOk);
}

void TDomainDLG::NameEditChange() { OkBTN->SetEnabled(!Trim(NameEdit->Text()).empty()); }
