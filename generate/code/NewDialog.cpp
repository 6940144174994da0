#include "generate/code/NewDialog.h"

#include <memory>

#include "controls/HelpCalls.h"
#include "controls/ItemChooseDLG.h"
#include "core/model/ClassList.h"
#include "core/model/DomainList.h"
#include "core/model/FieldDescription.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/FilesList.h"
#include "core/model/IncludeFilesList.h"
#include "core/model/MethodDescription.h"
#include "core/model/MethodDescriptionList.h"
#include "core/project/MVSettings.h"
#include "controls/ImageStrips.h"
#include "generate/code/CodeGenerator.h"
#include "generate/code/SelectFile.h"
#include "vcl/Dialogs.h"
#include "vcl/SysUtils.h"

namespace {
TMemberDialogServices* ServicesHook = nullptr;

constexpr int MaxNesting = 256;

constexpr const char* SMemberExists = "A member with name \"%s\" already exists in class \"%s\"!";
constexpr const char* SNoIdent = "The value in field \"%s\" is not a valid identifier!";
constexpr const char* SNoMethodIdent =
    "The value in field \"%s\", which is used to create a method name, is not a valid identifier!";
constexpr const char* SPartlyWritten =
    "The declaration of \"%s\" was written, but its implementation could not be written.";
constexpr const char* SNotAllWritten = "These members could not be written completely: %s";
constexpr const char* SReadOnlyBuffer = "The file \"%s\" is read-only in the editor: nothing could be written into it.";
constexpr const char* SChooseImplFile =
    "Please choose a file for the implementation of the method in class \"%s\" from the list below.";

std::string Fill(const char* Format, const std::string& A, const std::string& B = {}) {
    std::string out;
    int n = 0;
    for (const char* p = Format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += n++ == 0 ? A : B;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Folder and base name, separators unified, for comparing file names.
std::string FileStem(const std::string& FileName) {
    std::string s = ChangeFileExt(FileName, "");
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

void LoadListFile(TCustomComboBox* Combo, const char* Name) {
    if (Settings == nullptr || Settings->ModuleFileName.empty()) return;
    const std::string file = ExtractFilePath(Settings->ModuleFileName) + Name;
    if (!FileExists(file)) return;
    try {
        Combo->Items()->LoadFromFile(file);
    } catch (const Exception&) {
        // An unreadable list is a missing one.
    }
}

void ViewOf(TObject* Object, int& Indent, int& Image) {
    Indent = 0;
    Image = -1;
    if (auto* c = dynamic_cast<TClassDescription*>(Object)) {
        Image = GetClassImageIndex(c);
        Indent = c->GetNestingLevel();
    } else if (auto* f = dynamic_cast<TFieldDescription*>(Object)) {
        Image = GetFieldImageIndex(f);
    } else if (auto* m = dynamic_cast<TMethodDescription*>(Object)) {
        Image = GetMethodImageIndex(m);
    } else if (auto* file = dynamic_cast<TFileDescription*>(Object)) {
        Image = GetFileImageIndex(file);
    } else if (dynamic_cast<TDomain*>(Object) != nullptr) {
        Image = GetDomainImageIndex();
    } else if (dynamic_cast<TRoutineList*>(Object) != nullptr) {
        Image = GetRoutinesImageIndex();
    } else if (dynamic_cast<TClasslist*>(Object) != nullptr) {
        Image = 0;
    }
}
}  // namespace

void SetMemberDialogServices(TMemberDialogServices* Services) { ServicesHook = Services; }
TMemberDialogServices* MemberDialogServices() { return ServicesHook; }

bool mirvane::codegen::IsIdentifier(const std::string& Text) {
    if (Text.empty()) return false;
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!letter(Text[0])) return false;
    for (char c : Text)
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

TClasslist* RootModelOf(TClassDescription* Class) {
    if (Class == nullptr || Class->OwnerList == nullptr) return nullptr;
    return Class->OwnerList->RootList;
}

bool IsProjectClass(TClassDescription* Class) {
    TMemberDialogServices* s = MemberDialogServices();
    TClasslist* root = RootModelOf(Class);
    return s != nullptr && root != nullptr && root == s->ProjectModel();
}

TNewDialog::TNewDialog(TComponent* AOwner) : TForm(AOwner) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetKeyPreview(true);
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
}

void TNewDialog::FormKeyDown(TObject*, WORD& Key, TShiftState) {
    if (Key != VK_F1) return;
    Key = 0;
    if (TMemberDialogServices* s = MemberDialogServices())
        s->ShowHelp(HelpTopic());
    else
        ShowHelpContext(HelpTopic());
}

void TNewDialog::FillClassesCombo(TClasslist* ClassList, TClassDescription* SelectedClass, TCustomComboBox* Combo) {
    FFilledCombo = Combo;
    FItemViews.clear();
    Combo->Items()->Clear();
    int selected = -1;
    auto add = [&](auto& self, TCommonClassList* List, int Depth) -> void {
        if (List == nullptr || Depth > MaxNesting) return;
        for (int i = 0; i < List->Count(); ++i) {
            TClassDescription* c = List->Items(i);
            if (c == SelectedClass) selected = Combo->Items()->Count();
            Combo->Items()->AddObject(c->Name, c);
            ItemView v{};
            ViewOf(c, v.Indent, v.Image);
            FItemViews.push_back(v);
            if (c->HasNestedClasses()) self(self, c->NestedClasses.get(), Depth + 1);
        }
    };
    // A run changes the classes in place while it holds the model's lock (a
    // file just written is parsed again): the fill waits for it. The run
    // lets go before its completion asks for this thread.
    if (ClassList != nullptr) {
        TModelLock lock(ClassList);
        add(add, ClassList, 0);
    }
    Combo->SetItemIndex(selected);
}

void TNewDialog::GetItemViewProps(TObject* Sender, int Index, int& IndentIndex, int& ImageIndex) {
    if (Sender != FFilledCombo || Index < 0 || Index >= static_cast<int>(FItemViews.size())) return;
    IndentIndex = FItemViews[Index].Indent;
    ImageIndex = FItemViews[Index].Image;
}

void TNewDialog::LoadTypesList(TCustomComboBox* Combo) { LoadListFile(Combo, "c++types.lst"); }
void TNewDialog::LoadMessagesList(TCustomComboBox* Combo) { LoadListFile(Combo, "messages.lst"); }

TClassDescription* TNewDialog::SelectedClass() {
    TCustomComboBox* combo = GetClassesCombo();
    if (combo == nullptr) return nullptr;
    const int i = combo->ItemIndex();
    if (i < 0 || i >= combo->Items()->Count()) return nullptr;
    return dynamic_cast<TClassDescription*>(combo->Items()->Objects(i));
}

int TNewDialog::GetSelectedLanguage() {
    TClassDescription* c = SelectedClass();
    return c == nullptr ? int{lgCpp} : int{c->Language};
}

namespace {
TClassDescription* ClassOfCombo(TCustomComboBox* Combo) {
    const int i = Combo->ItemIndex();
    if (i < 0 || i >= Combo->Items()->Count()) return nullptr;
    return dynamic_cast<TClassDescription*>(Combo->Items()->Objects(i));
}

// The files including the class's file, as the include lists know them.
void AddIncluders(TClasslist* ClassList, const std::string& FileName, TStrings* List) {
    if (ClassList != nullptr && ClassList->Includes != nullptr) ClassList->Includes->GetUnitsUsing(FileName, List);
}
}  // namespace

std::string TNewDialog::DefaultImplFile(TClasslist* ClassList, TCustomComboBox* Combo) {
    TClassDescription* c = ClassOfCombo(Combo);
    if (c == nullptr) return {};
    const std::string file = c->FileName();
    TStringList users;
    AddIncluders(ClassList, file, &users);
    const std::string stem = FileStem(file);
    for (int i = 0; i < users.Count(); ++i)
        if (AnsiSameText(FileStem(users.Strings(i)), stem)) return users.Strings(i);
    return file;
}

std::string TNewDialog::ChooseImplFile(TClasslist* ClassList, TCustomComboBox* Combo) {
    TClassDescription* c = ClassOfCombo(Combo);
    if (c == nullptr) return {};
    TStringList files;
    files.Add(c->FileName());
    AddIncluders(ClassList, c->FileName(), &files);
    struct Freer {
        void operator()(TControl* Form) const { Form->Free(); }
    };
    std::unique_ptr<TSelectFileDLG, Freer> dlg(mirvane::Make<TSelectFileDLG>(this));
    const int i = dlg->Execute(Fill(SChooseImplFile, c->Name), &files);
    if (i < 0 || i >= files.Count()) return {};
    return files.Strings(i);
}

void TNewDialog::Prepare(TClasslist* ClassList, TClassDescription* Selected) {
    LoadDefaults();
    FClassList = ClassList;
    FillClassesCombo(ClassList, Selected, GetClassesCombo());
    LoadLists();
    Reset();
}

bool TNewDialog::RunExecute(TClasslist* ClassList, TClassDescription* Selected) {
    Prepare(ClassList, Selected);
    if (ShowModal() != mrOk) return false;
    StoreDefaults();
    return true;
}

bool TNewDialog::HasMember(TClassDescription* Class, const std::string& Name) {
    return (Class->Fields != nullptr && Class->Fields->FindField(Name) != nullptr) ||
           (Class->Methods != nullptr && Class->Methods->FindMethod(Name) != nullptr);
}

bool TNewDialog::IdentOk(const std::string& Value) {
    return Settings == nullptr || !Settings->CheckIdentSyntax || mirvane::codegen::IsIdentifier(Value);
}

void TNewDialog::MemberExistsBox(const std::string& Typed, const std::string& ClassName) {
    MessageDlg(Fill(SMemberExists, Typed, ClassName), mtError, TMsgDlgButtons{mbOK}, 0);
}

void TNewDialog::NoIdentBox(const std::string& Label, TWinControl* Control, bool ForMethodName) {
    MessageDlg(Fill(ForMethodName ? SNoMethodIdent : SNoIdent, Label), mtWarning, TMsgDlgButtons{mbOK}, 0);
    if (Control != nullptr && Control->CanFocus()) Control->SetFocus();
}

bool TNewDialog::DeclarationWritten(const TAbstractCodeGenerator& Generator, const TCodeObject* Member) {
    for (int i = 0; i < Generator.DeclList->Count(); ++i) {
        TCodeInsertObject* o = Generator.DeclList->Items(i);
        const TCodeObject* of = nullptr;
        if (auto* f = dynamic_cast<TFieldInsertObject*>(o))
            of = f->Field;
        else if (auto* p = dynamic_cast<TPropertyInsertObject*>(o))
            of = p->Prop;
        else if (auto* m = dynamic_cast<TMethodDeclInsertObject*>(o))
            of = m->Method;
        if (of == Member && Generator.Written(o)) return true;
    }
    return false;
}

namespace {
// Why files took nothing, a line each; empty when no reason is known.
std::string ReadOnlyReason(const std::vector<std::string>& ReadOnlyFiles) {
    std::string text;
    for (const std::string& f : ReadOnlyFiles) text += (text.empty() ? "" : "\r\n") + Fill(SReadOnlyBuffer, f);
    return text;
}

std::string WithReason(const std::string& Text, const std::vector<std::string>& ReadOnlyFiles) {
    const std::string reason = ReadOnlyReason(ReadOnlyFiles);
    return reason.empty() ? Text : Text + "\r\n" + reason;
}
}  // namespace

void TNewDialog::PartlyWrittenBox(const std::string& Names, const std::vector<std::string>& ReadOnlyFiles) {
    MessageDlg(WithReason(Fill(SPartlyWritten, Names), ReadOnlyFiles), mtError, TMsgDlgButtons{mbOK}, 0);
}

void TNewDialog::NotAllWrittenBox(const std::string& Names, const std::vector<std::string>& ReadOnlyFiles) {
    MessageDlg(WithReason(Fill(SNotAllWritten, Names), ReadOnlyFiles), mtError, TMsgDlgButtons{mbOK}, 0);
}

void TNewDialog::NotWrittenBox(const std::vector<std::string>& ReadOnlyFiles) {
    const std::string reason = ReadOnlyReason(ReadOnlyFiles);
    if (!reason.empty()) MessageDlg(reason, mtError, TMsgDlgButtons{mbOK}, 0);
}

void TNewDialog::ShowResult(TClassDescription* Class, const std::string& FileName, int Line) {
    TMemberDialogServices* s = MemberDialogServices();
    if (s == nullptr) return;
    s->OpenFileAtLine(FileName, Line);
    s->ClassFileChanged(Class, IsProjectClass(Class));
}

void TNewDialog::OkBTNClick(TObject*) {
    if (Apply()) SetModalResult(mrOk);
}

void TNewDialog::ApplyBTNClick(TObject*) { Apply(); }
void TNewDialog::ResetBTNClick(TObject*) { Reset(); }

void TNewDialog::IdentSyntaxCheckCHBClick(TObject* Sender) {
    auto* box = dynamic_cast<TCheckBox*>(Sender);
    if (Settings != nullptr && box != nullptr) Settings->CheckIdentSyntax = box->Checked();
}

TLabel* TNewDialog::NewLabel(const char* Name, const char* Caption, int Left, int Top, TWinControl* Focus,
                             TWinControl* Parent) {
    auto* l = new TLabel(this);
    l->SetName(Name);
    l->SetParent(Parent != nullptr ? Parent : this);
    l->SetLeft(Left);
    l->SetTop(Top);
    l->SetCaption(Caption);
    if (Focus != nullptr) l->SetFocusControl(Focus);
    return l;
}

TEdit* TNewDialog::NewEdit(const char* Name, int Left, int Top, int Width, TWinControl* Parent) {
    auto* e = new TEdit(this);
    e->SetName(Name);
    e->SetParent(Parent != nullptr ? Parent : this);
    e->SetBounds(Left, Top, Width, e->Height());
    e->SetText("");
    return e;
}

TComboBox* TNewDialog::NewListCombo(const char* Name, int Left, int Top, int Width, bool Sorted,
                                    TWinControl* Parent) {
    auto* c = new TComboBox(this);
    c->SetName(Name);
    c->SetParent(Parent != nullptr ? Parent : this);
    c->SetBounds(Left, Top, Width, c->Height());
    c->SetStyle(csDropDown);
    c->SetSorted(Sorted);
    c->SetDropDownCount(20);
    return c;
}

TCheckBox* TNewDialog::NewCheckBox(const char* Name, const char* Caption, int Left, int Top, int Width,
                                   TWinControl* Parent) {
    auto* b = new TCheckBox(this);
    b->SetName(Name);
    b->SetParent(Parent != nullptr ? Parent : this);
    b->SetBounds(Left, Top, Width, 17);
    b->SetCaption(Caption);
    return b;
}

TImageListComboBox* TNewDialog::NewClassesCombo(int Left, int Top, int Width, TImageList*& Images) {
    Images = new TImageList(this, 16, 16);
    Images->SetName("ClassviewImageList");
    mirvane::LoadImageStrip(Images, "MIRVANE_RESID_CLASSVIEW");
    auto* c = new TImageListComboBox(this);
    c->SetName("ClassesCOB");
    c->SetParent(this);
    c->SetStyle(csOwnerDrawFixed);
    c->SetItemHeight(16);
    c->SetDropDownCount(20);
    c->SetIndentWidth(16);
    c->SetFullTextSelect(true);
    c->SetImageList(Images);
    c->SetBounds(Left, Top, Width, c->Height());
    c->OnGetItemViewProps = [this](TObject* s, int i, int& indent, int& image) {
        GetItemViewProps(s, i, indent, image);
    };
    return c;
}

TRadioGroup* TNewDialog::NewVisibilityGroup(int Left, int Top, int Width) {
    auto* g = new TRadioGroup(this);
    g->SetName("ProtectionRBG");
    g->SetParent(this);
    g->SetBounds(Left, Top, Width, 41);
    g->SetCaption("&Visibility");
    g->SetColumns(4);
    for (const char* v : {"Public", "Private", "Protected", "Published"}) g->Items()->Add(v);
    return g;
}

void TNewDialog::LoadDefaultVisibility(TRadioGroup* Group, int32_t TMVSettings::*Default) {
    const int v = Settings != nullptr ? Settings->*Default : 0;
    Group->SetItemIndex(v >= 0 && v < Group->Items()->Count() ? v : 0);
}

void TNewDialog::StoreDefaultVisibility(TRadioGroup* Group, int32_t TMVSettings::*Default) {
    if (Settings != nullptr && Group->ItemIndex() >= 0) Settings->*Default = Group->ItemIndex();
}

uint8_t TNewDialog::ChosenVisibility(TRadioGroup* Group) {
    return static_cast<uint8_t>(Group->ItemIndex() < 0 ? 0 : Group->ItemIndex());
}

TNewDialog::TButtonRow TNewDialog::NewButtonRow(int Top) {
    auto button = [&](const char* Name, const char* Caption, int Left) {
        auto* b = new TButton(this);
        b->SetName(Name);
        b->SetParent(this);
        b->SetBounds(Left, Top, 75, 25);
        b->SetCaption(Caption);
        return b;
    };
    TButtonRow row{};
    row.IdentSyntaxCheck = NewCheckBox("IdentSyntaxCheckCHB", "c&heck Syntax", 8, Top + 4, 97);
    row.IdentSyntaxCheck->OnClick = [this](TObject* s) { IdentSyntaxCheckCHBClick(s); };
    row.Reset = button("ResetBTN", "Reset", ClientWidth() - 4 * 81 - 2);
    row.Reset->OnClick = [this](TObject* s) { ResetBTNClick(s); };
    row.Ok = button("OkBTN", "&Ok", ClientWidth() - 3 * 81 - 2);
    row.Ok->SetDefault(true);
    row.Ok->SetEnabled(false);
    row.Ok->OnClick = [this](TObject* s) { OkBTNClick(s); };
    row.Cancel = button("CancelBTN", "Cance&l", ClientWidth() - 2 * 81 - 2);
    row.Cancel->SetCancel(true);
    row.Cancel->SetModalResult(mrCancel);
    row.Apply = button("ApplyBTN", "Appl&y", ClientWidth() - 81 - 2);
    row.Apply->SetEnabled(false);
    row.Apply->OnClick = [this](TObject* s) { ApplyBTNClick(s); };
    return row;
}

bool ExecuteMemberDialog(TNewDialogFactory DialogClass, TClasslist* ClassList, TClassDescription* SelectedClass) {
    // Every model whose classes the combo will show stays held until the
    // form is gone.
    TModelHolds held;
    held.AddModelsOf(ClassList);
    held.Add(RootModelOf(SelectedClass));
    return mirvane::codegen::RunThenFree(DialogClass(Application), [&](TNewDialog* Dialog) {
        return Dialog->Execute(ClassList, SelectedClass);
    });
}
