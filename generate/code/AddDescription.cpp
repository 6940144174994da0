#include "generate/code/AddDescription.h"

#include <memory>

#include "controls/FormPlacement.h"
#include "controls/HelpCalls.h"
#include "core/model/ClassList.h"
#include "core/model/FilesList.h"
#include "core/model/MethodDescription.h"
#include "core/model/SourceUtils.h"
#include "core/project/MVSettings.h"
#include "core/project/WindowPlacementSettings.h"
#include "generate/code/CodeGenerator.h"
#include "generate/code/NewDialog.h"
#include "generate/help/HelpDescriptionParser.h"
#include "vcl/Dialogs.h"
#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"

using namespace mirvane::adddesc;

namespace {

TWindowPlacementSettings* StoredPlacement() {
    return Settings != nullptr && Settings->DialogPlacements != nullptr ? Settings->DialogPlacements->Find(kPlacementName)
                                                                        : nullptr;
}

}  // namespace

TDirectiveEdit mirvane::adddesc::ApplyDirective(const std::string& Text, int SelStart, int SelLength,
                                                const std::string& Format) {
    const size_t size = Text.size();
    const size_t start = std::min(static_cast<size_t>(std::max(SelStart, 0)), size);
    const size_t length = std::min(static_cast<size_t>(std::max(SelLength, 0)), size - start);
    const std::string selected = Text.substr(start, length);
    std::string directive;
    std::string kept;
    const size_t slot = Format.find("%s");
    if (slot != std::string::npos) {
        directive = "<%" + Format.substr(0, slot) + selected + Format.substr(slot + 2) + "%>";
    } else {
        // A directive without an argument goes in front of the selection;
        // the selected text stays what it was.
        directive = "<%" + Format + "%>";
        kept = selected;
    }
    TDirectiveEdit edit;
    edit.Text = Text.substr(0, start) + directive + kept + Text.substr(start + length);
    edit.SelStart = static_cast<int>(start);
    edit.SelLength = static_cast<int>(directive.size());
    return edit;
}

TAddDescriptionDLG::TAddDescriptionDLG(TComponent* AOwner) : TForm(AOwner) {
    SetName("AddDescriptionDLG");
    SetCaption("Add Description");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetKeyPreview(true);
    SetClientWidth(430);
    SetClientHeight(381);
    OnKeyDown = [](TObject*, WORD& Key, TShiftState) {
        if (Key != VK_F1) return;
        Key = 0;
        if (TMemberDialogServices* s = MemberDialogServices())
            s->ShowHelp(htAddDescription);
        else
            ShowHelpContext(htAddDescription);
    };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };

    auto label = [this](TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top) {
        auto* l = new TLabel(this);
        l->SetName(Name);
        l->SetParent(Parent);
        l->SetLeft(Left);
        l->SetTop(Top);
        l->SetCaption(Caption);
        return l;
    };

    Label1 = label(this, "Label1", "Add description for symbol", 8, 8);
    SymbolNameE = new TEdit(this);
    SymbolNameE->SetName("SymbolNameE");
    SymbolNameE->SetParent(this);
    SymbolNameE->SetBounds(8, 24, 385, SymbolNameE->Height());
    SymbolNameE->SetReadOnly(true);
    SymbolNameE->SetColor(clBtnFace);
    SymbolNameE->SetText("");
    SymbolNameE->OnChange = [this](TObject* s) { SymbolNameEChange(s); };
    ChooseSymbolBTN = NewButton(this, "ChooseSymbolBTN", "...", 397, 24, 25);
    ChooseSymbolBTN->SetHeight(21);
    ChooseSymbolBTN->OnClick = [this](TObject* s) { ChooseSymbolBTNClick(s); };
    Label4 = label(this, "Label4", "in file:", 8, 52);
    UnitL = label(this, "UnitL", "", 48, 52);
    UnitL->SetAutoSize(false);
    UnitL->SetWidth(374);

    LocationGB = new TGroupBox(this);
    LocationGB->SetName("LocationGB");
    LocationGB->SetParent(this);
    LocationGB->SetBounds(8, 70, 414, 64);
    LocationGB->SetCaption("Insert Description at this source location");
    InsertPosDeclRB = NewRadio("InsertPosDeclRB", "&Declaration", 12, 18);
    InsertPosImplRB = NewRadio("InsertPosImplRB", "I&mplementation", 12, 40);
    InsertPosBOFRB = NewRadio("InsertPosBOFRB", "&Begin of file", 210, 18);
    InsertPosEOFRB = NewRadio("InsertPosEOFRB", "End of &file", 210, 40);
    InsertPosDeclRB->SetChecked(true);

    DescriptionGB = new TGroupBox(this);
    DescriptionGB->SetName("DescriptionGB");
    DescriptionGB->SetParent(this);
    DescriptionGB->SetBounds(8, 140, 414, 200);
    DescriptionGB->SetCaption("Description");
    DescriptionGB->SetShowHint(true);
    DescriptionMemo = new TMemo(this);
    DescriptionMemo->SetName("DescriptionMemo");
    DescriptionMemo->SetParent(DescriptionGB);
    DescriptionMemo->SetBounds(8, 18, 318, 172);
    DescriptionMemo->SetScrollBars(ssBoth);
    DescriptionMemo->SetWantTabs(true);
    DescriptionMemo->SetWordWrap(false);
    DescriptionMemo->SetHideSelection(false);
    DescriptionMemo->Lines()->Clear();
    LoadTextBTN = NewButton(DescriptionGB, "LoadTextBTN", "Load &Text...", 334, 18, 72);
    LoadTextBTN->OnClick = [this](TObject* s) { LoadTextBTNClick(s); };
    Label2 = label(DescriptionGB, "Label2", "Insert Directive", 334, 56);
    struct Directive {
        TButton** Field;
        const char* Name;
        const char* Caption;
        const char* Hint;
        const char* Format;
    } directives[] = {
        {&AddIncludeBTN, "AddIncludeBTN", "&INC", "Add INCLUDE directive at cursor position", kInclude},
        {&AddLinkBTN, "AddLinkBTN", "&LNK", "Add LINK directive at cursor position", kLink},
        {&AddSeeAlsoBTN, "AddSeeAlsoBTN", "&SEE", "Add SEE ALSO directive at cursor position", kSeeAlso},
        {&AddExampleBTN, "AddExampleBTN", "&EX", "Add EXAMPLE directive at cursor position", kExample},
    };
    int top = 72;
    for (const Directive& d : directives) {
        TButton* b = NewButton(DescriptionGB, d.Name, d.Caption, 334, top, 72);
        b->SetHint(d.Hint);
        const std::string format = d.Format;
        b->OnClick = [this, format](TObject*) { InsertDirective(format); };
        *d.Field = b;
        top += 29;
    }

    OkBTN = NewButton(this, "OkBTN", "&Ok", 185, 348, 75);
    OkBTN->SetDefault(true);
    OkBTN->OnClick = [this](TObject* s) { OkBTNClick(s); };
    CancelBTN = NewButton(this, "CancelBTN", "&Cancel", 266, 348, 75);
    CancelBTN->SetCancel(true);
    // The close query asks before typed text is lost.
    CancelBTN->SetModalResult(mrCancel);
    ApplyBTN = NewButton(this, "ApplyBTN", "&Apply", 347, 348, 75);
    ApplyBTN->OnClick = [this](TObject* s) { ApplyBTNClick(s); };

    OpenDialog = new TOpenDialog(this);
    OpenDialog->SetName("OpenDialog");
    OpenDialog->SetFilter("Description Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
    OpenDialog->SetOptions(TOpenOptions{ofHideReadOnly, ofPathMustExist, ofFileMustExist});

    // Once every control the refresh touches exists.
    for (TRadioButton* r : {InsertPosDeclRB, InsertPosImplRB, InsertPosBOFRB, InsertPosEOFRB})
        r->OnClick = [this](TObject* s) { OnLocationRBClick(s); };
    SetActiveControl(DescriptionMemo);
    RefreshSymbol();
}

TAddDescriptionDLG::~TAddDescriptionDLG() { FHolds.ReleaseAll(); }

TButton* TAddDescriptionDLG::NewButton(TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top,
                                       int Width) {
    auto* b = new TButton(this);
    b->SetName(Name);
    b->SetParent(Parent);
    b->SetBounds(Left, Top, Width, 25);
    b->SetCaption(Caption);
    return b;
}

TRadioButton* TAddDescriptionDLG::NewRadio(const char* Name, const char* Caption, int Left, int Top) {
    auto* r = new TRadioButton(this);
    r->SetName(Name);
    r->SetParent(LocationGB);
    r->SetBounds(Left, Top, 190, 17);
    r->SetCaption(Caption);
    return r;
}

bool TAddDescriptionDLG::Execute(TClasslist* AClassList, TObject* AItem) {
    {
        TModelHolds fresh;
        fresh.AddModelsOf(AClassList);
        fresh.Add(RootModelOf(GetOwnerClass(AItem)));
        if (auto* r = dynamic_cast<TProcDescription*>(AItem); r != nullptr && r->RoutineList != nullptr)
            fresh.Add(r->RoutineList->ClassList);
        FHolds.Swap(fresh);
    }
    ClassList = AClassList;
    Item = AItem;
    RefreshSymbol();
    TFormPlacement placement(this);
    TWindowPlacementSettings* record = StoredPlacement();
    if (record != nullptr && record->StateSaved) {
        SetPosition(poDesigned);
        record->ApplyPlacement(&placement);
    }
    const bool ok = ShowModal() == mrOk;
    // Looked up again: the settings may have changed meanwhile.
    if (TWindowPlacementSettings* after = StoredPlacement()) after->CapturePlacement(&placement);
    return ok;
}

bool TAddDescriptionDLG::CanDescribe() const {
    return dynamic_cast<TCodeObject*>(Item) != nullptr && GetOwnerClass(Item) != nullptr;
}

void TAddDescriptionDLG::RefreshSymbol() {
    if (FRefreshing) return;
    FRefreshing = true;
    SymbolNameE->SetText(GetQualifiedName(Item));
    UnitL->SetCaption(GetItemFileName(Item));
    auto enable = [](TRadioButton* Button, bool Enabled) {
        Button->SetEnabled(Enabled);
        if (!Enabled && Button->Checked()) Button->SetChecked(false);
    };
    enable(InsertPosImplRB, dynamic_cast<TMethodDescription*>(Item) != nullptr);
    enable(InsertPosDeclRB, dynamic_cast<TFileDescription*>(Item) == nullptr);
    const bool located = InsertPosDeclRB->Checked() || InsertPosImplRB->Checked() || InsertPosBOFRB->Checked() ||
                         InsertPosEOFRB->Checked();
    // Only what the generator can place may be confirmed: OK would do
    // nothing for a file, a global routine or no item.
    OkBTN->SetEnabled(!SymbolNameE->Text().empty() && located && CanDescribe());
    ApplyBTN->SetEnabled(OkBTN->Enabled());
    FRefreshing = false;
}

void TAddDescriptionDLG::SymbolNameEChange(TObject*) { RefreshSymbol(); }
void TAddDescriptionDLG::OnLocationRBClick(TObject*) { RefreshSymbol(); }

bool TAddDescriptionDLG::InsertDescription() {
    if (!CanDescribe()) return false;
    int location = -1;
    if (InsertPosDeclRB->Checked())
        location = dlDeclaration;
    else if (InsertPosImplRB->Checked())
        location = dlImplementation;
    else if (InsertPosBOFRB->Checked())
        location = dlBeginOfFile;
    else if (InsertPosEOFRB->Checked())
        location = dlEndOfFile;
    if (location < 0) return false;
    auto* item = static_cast<TCodeObject*>(Item);
    TClassDescription* owner = GetOwnerClass(Item);
    // A merged view has no include lists of its own: the class's model has.
    TClasslist* model = RootModelOf(owner);
    std::unique_ptr<TAbstractCodeGenerator> generator =
        MakeCodeGenerator(item->Language, owner, model != nullptr ? model : ClassList);
    if (!generator) return false;
    generator->AddHelpDescription(item, DescriptionMemo->Text(), location);
    const int line = generator->ExecuteCodeGeneration();
    if (line < 0) return false;
    if (TMemberDialogServices* s = MemberDialogServices()) s->OpenFileAtLine(generator->ResultFile, line);
    return true;
}

void TAddDescriptionDLG::InsertDirective(const std::string& Format) {
    const TDirectiveEdit edit =
        ApplyDirective(DescriptionMemo->Text(), DescriptionMemo->SelStart(), DescriptionMemo->SelLength(), Format);
    DescriptionMemo->SetText(edit.Text);
    DescriptionMemo->SetSelStart(edit.SelStart);
    DescriptionMemo->SetSelLength(edit.SelLength);
    if (DescriptionMemo->CanFocus()) DescriptionMemo->SetFocus();
}

void TAddDescriptionDLG::ChooseSymbolBTNClick(TObject*) {
    struct Freer {
        void operator()(TControl* Form) const { Form->Free(); }
    };
    std::unique_ptr<TItemChooseDLG, Freer> chooser(mirvane::Make<TItemChooseDLG>(this));
    using namespace mirvane::chooser;
    TObject* chosen =
        chooser->Execute(SChoosePrompt, ClassList, cmClasses | cmMethods | cmFields | cmRoutines | cmChooseClasses);
    if (chosen == nullptr) return;
    // The chooser's models are this dialog's: the item stays held.
    Item = chosen;
    RefreshSymbol();
}

void TAddDescriptionDLG::OkBTNClick(TObject*) {
    if (InsertDescription()) SetModalResult(mrOk);
}

void TAddDescriptionDLG::ApplyBTNClick(TObject*) { InsertDescription(); }

void TAddDescriptionDLG::LoadTextBTNClick(TObject*) {
    if (!OpenDialog->Execute()) return;
    if (!Trim(DescriptionMemo->Text()).empty() &&
        MessageDlg(SLoadQuestion, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes)
        return;
    std::string text;
    // A name that is no regular file (a folder, a device) loads nothing.
    if (!ReadRegularFile(OpenDialog->FileName(), text)) return;
    DescriptionMemo->SetText(text);
}

void TAddDescriptionDLG::FormCloseQuery(TObject*, bool& CanClose) {
    // Cancel, Escape and the close box all end with mrCancel.
    if (ModalResult() != mrCancel || Trim(DescriptionMemo->Text()).empty()) return;
    CanClose = MessageDlg(SCancelQuestion, mtConfirmation, TMsgDlgButtons{mbYes, mbCancel}, 0) == mrYes;
}

bool ExecuteAddDescriptionDialog(TClasslist* ClassList, TObject* Item) {
    return mirvane::codegen::RunThenFree(mirvane::Make<TAddDescriptionDLG>(Application),
                                         [&](TAddDescriptionDLG* Dialog) { return Dialog->Execute(ClassList, Item); });
}
