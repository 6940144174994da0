// The add description dialog: the developer types a description of a
// class, field, property or method, inserts directives with buttons, picks
// where the description comment goes (before the declaration or the
// implementation, at the beginning or the end of the file), and the code
// generator of the item's language writes it from the description-block
// template. The models behind the dialog stay held while it exists.
#pragma once

#include <string>

#include "controls/ItemChooseDLG.h"
#include "vcl/FileDialogs.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TClasslist;

namespace mirvane::adddesc {
inline constexpr const char* kPlacementName = "Add_Description";
inline constexpr const char* SChoosePrompt =
    "Please select either a class, field, method or routine from the list below.";
inline constexpr const char* SCancelQuestion =
    "You have written some text in the description field. If you cancel now this text will be lost!\r\n"
    "Do you really want to cancel?";
inline constexpr const char* SLoadQuestion =
    "You have written some text in the description field. If you load the file now the text will be lost!\r\n"
    "Do you really want to load?";
// The directive buttons' formats.
inline constexpr const char* kInclude = "INCLUDE %s";
inline constexpr const char* kLink = "LINK %s";
inline constexpr const char* kSeeAlso = "SEEALSO %s";
inline constexpr const char* kExample = "EXAMPLE";

// The memo after a directive button: Text with the selection (Start,
// Length) replaced by the directive, which becomes the new selection. A
// format with "%s" takes the selected text as its argument; one without
// goes in front of the selection, which stays.
struct TDirectiveEdit {
    std::string Text;
    int SelStart = 0;
    int SelLength = 0;
};
TDirectiveEdit ApplyDirective(const std::string& Text, int SelStart, int SelLength, const std::string& Format);
}  // namespace mirvane::adddesc

class TAddDescriptionDLG : public TForm {
public:
    explicit TAddDescriptionDLG(TComponent* AOwner);
    ~TAddDescriptionDLG() override;

    // Runs the dialog for Item (nil: none yet) of ClassList; true when it
    // was closed with OK.
    bool Execute(TClasslist* AClassList, TObject* AItem);
    void RefreshSymbol();
    // Writes the description; true when it went into a file.
    bool InsertDescription();
    void InsertDirective(const std::string& Format);

    // Handlers.
    void ChooseSymbolBTNClick(TObject* Sender);
    void SymbolNameEChange(TObject* Sender);
    void OnLocationRBClick(TObject* Sender);
    void OkBTNClick(TObject* Sender);
    void ApplyBTNClick(TObject* Sender);
    void LoadTextBTNClick(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);

    TLabel* Label1;
    TEdit* SymbolNameE;
    TButton* ChooseSymbolBTN;
    TLabel* Label4;
    TLabel* UnitL;
    TGroupBox* LocationGB;
    TRadioButton* InsertPosDeclRB;
    TRadioButton* InsertPosImplRB;
    TRadioButton* InsertPosBOFRB;
    TRadioButton* InsertPosEOFRB;
    TGroupBox* DescriptionGB;
    TLabel* Label2;
    TMemo* DescriptionMemo;
    TButton* LoadTextBTN;
    TButton* AddIncludeBTN;
    TButton* AddLinkBTN;
    TButton* AddSeeAlsoBTN;
    TButton* AddExampleBTN;
    TButton* OkBTN;
    TButton* CancelBTN;
    TButton* ApplyBTN;
    TOpenDialog* OpenDialog;

    TObject* Item = nullptr;          // not owned
    TClasslist* ClassList = nullptr;  // not owned

private:
    // A code object with an owning class: what the generator can place.
    bool CanDescribe() const;
    TButton* NewButton(TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top, int Width);
    TRadioButton* NewRadio(const char* Name, const char* Caption, int Left, int Top);

    bool FRefreshing = false;
    TModelHolds FHolds;
};

// Creates the dialog (owned by the application), runs it and frees it;
// answers Execute's result.
bool ExecuteAddDescriptionDialog(TClasslist* ClassList, TObject* Item);
