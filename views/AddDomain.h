// The name dialog of the domain manager: a new domain's name, or a domain's
// new name, unique among the model's domains.
#pragma once

#include <string>

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"

class TDomain;
class TDomainList;

MIRVANE_EXCEPTION_CLASS(EDuplicateDomainError, Exception);

namespace mirvane::domaindlg {
enum : unsigned { SDuplicateDomain = 65521 };
}  // namespace mirvane::domaindlg

class TDomainDLG : public TForm {
public:
    explicit TDomainDLG(TComponent* AOwner);

    bool ExecuteAdd(TDomainList* ADomains);
    bool ExecuteEdit(TDomainList* ADomains, TDomain* Domain);

    // Raises EDuplicateDomainError for a blank name or one that another
    // domain has; else adds or renames and closes with OK.
    void OkBTNClick();
    void NameEditChange();

    TLabel* NameL;
    TEdit* NameEdit;
    TButton* OkBTN;
    TButton* CancelBTN;

    TDomain* EditedDomain = nullptr;  // not owned
    TDomainList* Domains = nullptr;   // not owned
};
