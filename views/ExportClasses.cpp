#include "views/ExportClasses.h"

#include "controls/HelpCalls.h"
#include "core/model/ClassDescription.h"
#include "vcl/Dialogs.h"
#include "vcl/SysUtils.h"
#include "win/Resources.h"

using namespace mirvane::exportdlg;

namespace {

template <typename T>
T* Make(TCustomForm* Form, TWinControl* Parent, const char* Name, int Left, int Top, int Width, int Height) {
    auto* c = new T(Form);
    c->SetName(Name);
    c->SetParent(Parent);
    c->SetBounds(Left, Top, Width, Height);
    return c;
}

TCheckBox* Box(TCustomForm* Form, TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top,
               bool Checked) {
    auto* box = Make<TCheckBox>(Form, Parent, Name, Left, Top, 136, 17);
    box->SetCaption(Caption);
    box->SetChecked(Checked);
    return box;
}

}  // namespace

TExportDLG::TExportDLG(TComponent* AOwner) : TForm(AOwner) {
    SetName("ExportDLG");
    SetCaption("Export Classes");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetKeyPreview(true);
    SetClientWidth(345);
    SetClientHeight(273);

    Label1 = Make<TLabel>(this, this, "Label1", 8, 10, 32, 13);
    Label1->SetCaption("Class:");
    ClassNameL = Make<TLabel>(this, this, "ClassNameL", 48, 10, 289, 13);
    ClassNameL->Font()->SetStyle(TFontStyles{fsBold});
    ClassNameL->SetCaption("");

    GroupBox2 = Make<TGroupBox>(this, this, "GroupBox2", 8, 30, 329, 122);
    GroupBox2->SetCaption("&Options");
    DerivedClassesCHB = Box(this, GroupBox2, "DerivedClassesCHB", "&Derived Classes", 12, 20, true);
    HierarchyTreeCHB = Box(this, GroupBox2, "HierarchyTreeCHB", "&Hierarchy tree", 12, 40, true);
    DrawTreeCHB = Box(this, GroupBox2, "DrawTreeCHB", "&Tree lines", 28, 60, true);
    ExportAsUnitCHB = Box(this, GroupBox2, "ExportAsUnitCHB", "&Export as unit", 12, 80, true);
    OpenFileCHB = Box(this, GroupBox2, "OpenFileCHB", "&Open File", 12, 100, true);
    DeclarationsCHB = Box(this, GroupBox2, "DeclarationsCHB", "De&clarations", 156, 20, true);
    AbstractMethodsCHB = Box(this, GroupBox2, "AbstractMethodsCHB", "Generate &abstract methods", 172, 40, false);
    AbstractMethodsCHB->SetWidth(152);
    DrawTreeCHB->SetWidth(120);
    ImplementationsCHB = Box(this, GroupBox2, "ImplementationsCHB", "&Implementations", 156, 60, true);
    HierarchyTreeCHB->OnClick = [this](TObject*) { UpdateDependents(); };
    DeclarationsCHB->OnClick = [this](TObject*) { UpdateDependents(); };

    ExportFileRB = Make<TRadioButton>(this, this, "ExportFileRB", 8, 162, 250, 17);
    ExportFileRB->SetCaption("E&xport structure to file:");
    FilenameEdit = Make<TEdit>(this, this, "FilenameEdit", 24, 182, 281, 21);
    FilenameEdit->SetReadOnly(true);
    FilenameEdit->SetColor(clBtnFace);
    FilenameEdit->OnChange = [this](TObject*) { UpdateTarget(); };
    chooseFileBTN = Make<TButton>(this, this, "chooseFileBTN", 310, 182, 27, 21);
    chooseFileBTN->SetCaption("...");
    chooseFileBTN->OnClick = [this](TObject*) { chooseFileBTNClick(); };
    ExportToClipBoardRB = Make<TRadioButton>(this, this, "ExportToClipBoardRB", 8, 212, 250, 17);
    ExportToClipBoardRB->SetCaption("Export structure to c&lipboard");
    ExportFileRB->SetChecked(true);
    ExportFileRB->OnClick = [this](TObject*) { UpdateTarget(); };
    ExportToClipBoardRB->OnClick = [this](TObject*) { UpdateTarget(); };

    OkBTN = Make<TButton>(this, this, "OkBTN", 176, 240, 75, 25);
    OkBTN->SetCaption("&Ok");
    OkBTN->SetDefault(true);
    OkBTN->SetModalResult(mrOk);
    OkBTN->SetEnabled(false);
    CancelBTN = Make<TButton>(this, this, "CancelBTN", 262, 240, 75, 25);
    CancelBTN->SetCaption("&Cancel");
    CancelBTN->SetCancel(true);
    CancelBTN->SetModalResult(mrCancel);

    SaveDialog = new TSaveDialog(this);
    SaveDialog->SetName("SaveDialog");
    SaveDialog->SetTitle("Export Classes to file");
    SaveDialog->SetDefaultExt("txt");
    SaveDialog->SetFilter(
        "Pascal files (*.pas)|*.pas|Interface files (*.int)|*.int|Include files (*.inc)|*.inc|Text files "
        "(*.txt)|*.txt|All Files (*.*)|*.*");
    SaveDialog->SetOptions(TOpenOptions{ofOverwritePrompt, ofPathMustExist});

    UpdateDependents();
    UpdateTarget();
}

TExportDLG::~TExportDLG() = default;

bool TExportDLG::Execute(TClassDescription* Class) {
    DerivedClassesCHB->SetChecked(true);
    ClassNameL->SetCaption(Class ? Class->Name : mirvane::LoadStr(SAllClasses));
    DerivedClassesCHB->SetEnabled(Class != nullptr);
    UpdateTarget();
    return ShowModal() == mrOk;
}

uint8_t TExportDLG::Options() const {
    uint8_t options = 0;
    auto set = [&options](TCheckBox* Box, uint8_t Bit) {
        if (Box->Checked()) options |= Bit;
    };
    set(DeclarationsCHB, eoDeclarations);
    set(ImplementationsCHB, eoImplementations);
    set(HierarchyTreeCHB, eoHierarchyTree);
    set(OpenFileCHB, eoOpenFile);
    set(ExportAsUnitCHB, eoExportAsUnit);
    set(AbstractMethodsCHB, eoAbstractMethods);
    set(DrawTreeCHB, eoDrawTree);
    return options;
}

std::string TExportDLG::TargetFileName() const {
    return ExportFileRB->Checked() ? FilenameEdit->Text() : std::string(kClipboardTarget);
}

void TExportDLG::chooseFileBTNClick() {
    if (!SaveDialog->Execute()) return;
    std::string name = SaveDialog->FileName();
    // The save dialog asked already; an export replaces the whole file, so
    // the warning says so once more.
    if (FileExists(name) && MessageDlg(Format(mirvane::LoadStr(SExistingFile).c_str(), name), mtWarning,
                                       TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes)
        return;
    FilenameEdit->SetText(name);
    UpdateTarget();
}

void TExportDLG::UpdateTarget() {
    bool toFile = ExportFileRB->Checked();
    chooseFileBTN->SetEnabled(toFile);
    OkBTN->SetEnabled(!toFile || !Trim(FilenameEdit->Text()).empty());
}

void TExportDLG::UpdateDependents() {
    AbstractMethodsCHB->SetEnabled(DeclarationsCHB->Checked());
    DrawTreeCHB->SetEnabled(HierarchyTreeCHB->Checked());
}

void TExportDLG::KeyDown(WORD& Key, TShiftState Shift) {
    if (Key == VK_F1) {
        Key = 0;
        ShowHelpContext(kHelpContext);
        return;
    }
    TForm::KeyDown(Key, Shift);
}
