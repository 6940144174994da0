#include "generate/help/HelpGeneratorSettings.h"

#include <cerrno>
#include <memory>
#include <vector>

#include "controls/HelpCalls.h"
#include "generate/help/HelpDescriptionParser.h"
#include "vcl/Dialogs.h"
#include "vcl/SysUtils.h"
#include "win/FileIO.h"

namespace {

constexpr const char* kDesignCaption = "Help Generator Settings []";
constexpr const char* kCaption = "Help Generator Configuration [%s]";
constexpr const char* kGridHint = "To add a line use the CURSOR-DOWN key, to delete a line use the DELETE key.";

// What a page holds: check boxes ('c'), edit fields ('e'; 'q' asks for a
// quoted value, tag 1), in their order.
struct TItem {
    char Kind;
    const char* Name;
    const char* Caption;
};

struct TPageSpec {
    const char* Node;
    int Parent;  // index of the parent page, -1 for a root node
    const char* Title;
    const char* Section;
    int HelpContext;
    const char* Description;
    std::vector<TItem> Items;
    int Columns;  // edit fields laid out in this many columns
};

const std::vector<TPageSpec>& PageSpecs() {
    static const std::vector<TPageSpec> pages{
        {"General", -1, "General Export Settings", "Options", 5000,
         "What the class, member and routine pages of the help show.",
         {{'c', "ShowClassAncestor", "Name the ancestor on class pages"},
          {'c', "ShowClassHierarchy", "Link class pages to their local hierarchy"},
          {'c', "FlatClassHierarchy", "Draw the local hierarchy as a flat diagram"},
          {'c', "ShowClassUnit", "Name the unit on class pages"},
          {'c', "ShowMemberVisibility", "Show the visibility of members"},
          {'c', "HidePropertyDetails", "Hide the access specifiers of properties"},
          {'c', "HideRedeclaredProperties", "Leave out redeclared properties"},
          {'c', "OverviewPopup", "Link topics to the overviews popup"},
          {'c', "UseBitmaps", "Put bitmaps before classes, members and routines"},
          {'c', "AutoLinkCode", "Link class names in declarations"},
          {'c', "AutoLinkText", "Link class names in description texts (not used)"},
          {'c', "IncludeClassBitmaps", "Put the class's own bitmap before its title"}},
         1},
        {"Members", -1, "Members", "Members", 5001,
         "Which members are exported unless they are checked or unchecked one by one in the export manager.",
         {},
         1},
        {"Fields", 1, "Fields", "Members", 5001, "The fields a class page lists, by visibility.",
         {{'c', "ShowFields", "List the fields of a class"},
          {'c', "PublicFields", "Public fields"},
          {'c', "PrivateFields", "Private fields"},
          {'c', "ProtectedFields", "Protected fields"},
          {'c', "PublishedFields", "Published fields"},
          {'c', "AutomatedFields", "Automated fields"}},
         1},
        {"Methods", 1, "Methods", "Members", 5001, "The methods a class page lists, by visibility.",
         {{'c', "ShowMethods", "List the methods of a class"},
          {'c', "PublicMethods", "Public methods"},
          {'c', "PrivateMethods", "Private methods"},
          {'c', "ProtectedMethods", "Protected methods"},
          {'c', "PublishedMethods", "Published methods"},
          {'c', "AutomatedMethods", "Automated methods"}},
         1},
        {"Properties", 1, "Properties", "Members", 5001, "The properties a class page lists, by visibility.",
         {{'c', "ShowProperties", "List the properties of a class"},
          {'c', "PublicProperties", "Public properties"},
          {'c', "PrivateProperties", "Private properties"},
          {'c', "ProtectedProperties", "Protected properties"},
          {'c', "PublishedProperties", "Published properties"},
          {'c', "AutomatedProperties", "Automated properties"}},
         1},
        {"Multi Window Help", -1, "Multi Window Help", "Multi Window Help", 5002,
         "The windows the help opens its pages in. The names must be defined in the help project and may not "
         "have more than 8 characters.",
         {{'c', "Use", "Open pages, lists and examples in windows of their own"},
          {'c', "AllMembersList", "One member list per class"},
          {'e', "MainWindowName", "Main window:"},
          {'e', "HierarchyWindowName", "Hierarchy window:"},
          {'e', "MemberListWindowName", "Member list window:"},
          {'e', "OverviewWindowName", "Overview window:"},
          {'e', "UnitListWindowName", "Unit list window:"},
          {'e', "ExampleWindowName", "Example window:"}},
         1},
        {"Bitmaps", -1, "Bitmaps", "Bitmaps", 5003,
         "The bitmaps before class, member and routine entries: 16 x 16 pixels in 16 colours.",
         {{'c', "Transparent", "White pixels take the background colour"},
          {'e', "Count", "Count:"},
          {'e', "Bitmap0", "Class:"},
          {'e', "Bitmap1", "Public field:"},
          {'e', "Bitmap2", "Private field:"},
          {'e', "Bitmap3", "Protected field:"},
          {'e', "Bitmap4", "Public method, routine:"},
          {'e', "Bitmap5", "Private method:"},
          {'e', "Bitmap6", "Protected method:"},
          {'e', "Bitmap7", "Public property:"},
          {'e', "Bitmap8", "Private property:"},
          {'e', "Bitmap9", "Protected property:"}},
         1},
        {"Language", -1, "Language", "Language", 5004, "The words the help prints in place of the English ones.",
         {{'e', "Declaration", "Declaration"},
          {'e', "Applies_To", "Applies To"},
          {'e', "Visibility", "Visibility"},
          {'e', "Unit", "Unit"},
          {'e', "Read_only_property", "Read only property"},
          {'e', "Write_only_property", "Write only property"},
          {'e', "Description", "Description"},
          {'e', "Hierarchy", "Hierarchy"},
          {'e', "Ancestor", "Ancestor"},
          {'e', "Classes", "Classes"},
          {'e', "Routines", "Routines"},
          {'e', "Routine", "Routine"},
          {'e', "Fields", "Fields"},
          {'e', "Methods", "Methods"},
          {'e', "Properties", "Properties"},
          {'e', "Example", "Example"},
          {'e', "See_Also", "See Also"},
          {'e', "Overview", "Overview"},
          {'e', "Overviews", "Overviews"},
          {'e', "Class_Hierarchy_Overview", "Class Hierarchy Overview"},
          {'e', "Unit_Overview", "Unit Overview"},
          {'e', "List_Overview", "List Overview"},
          {'e', "Class_Hierarchy", "Class Hierarchy"},
          {'e', "Class", "Class"},
          {'e', "Interface", "Interface"},
          {'e', "Dispatch_Interface", "Dispatch Interface"},
          {'e', "Field", "Field"},
          {'e', "Method", "Method"},
          {'e', "Property", "Property"},
          {'e', "All_Classes", "All Classes"},
          {'e', "Hierarchical_Overview", "Hierarchical Overview"}},
         2},
        {"RTF Text Styles", -1, "RTF Text Styles", "RTF", 5005,
         "The start of the RTF file, up to the font table. Wrong entries may make the help compiler hang.",
         // "_Header": a name "Header" would clash with the style HEADER.
         {{'q', "_Header", "Header:"}},
         1},
        {"Fonts", 8, "RTF Fonts", "RTFFonts", 5006, "The font table: each font's RTF family and name.", {}, 1},
        {"Colors", 8, "Colors", "RTFColors", 5007, "The colour table: each entry with its closing semicolon.", {}, 1},
        // A leading "_" keeps the other underscores of a style's key.
        {"Page Headers", 8, "Page Headers", "RTFTextStyles", 5008, "The paragraph styles of the top of a page.",
         {{'q', "_PAGE_TITLE", "Page title:"},
          {'q', "HEADER", "Header:"},
          {'q', "SUBHEADER", "Subheader:"},
          {'q', "_JUMP_TITLE", "Popup title:"},
          {'q', "JUMPS", "Popup links:"}},
         1},
        {"Page Details", 8, "RTF Details", "RTFTextStyles", 5009, "The paragraph styles of the body of a page.",
         {{'q', "FILETEXT", "Unit link:"},
          {'q', "APPLIESTOTEXT", "Applies to:"},
          {'q', "ANCESTORTEXT", "Ancestor:"},
          {'q', "HIERARCHYTEXT", "Hierarchy:"},
          {'q', "VISIBILITYTEXT", "Visibility:"},
          {'q', "CODETEXT", "Declaration:"},
          {'q', "CODEBOLDTEXT", "Declaration keyword:"},
          {'q', "TEXT", "Text:"},
          {'q', "BOLDTEXT", "Bold text:"}},
         1},
        {"Tables and Lists", 8, "RTF Tables", "RTFTextStyles", 5010, "The row starts and columns of the lists.",
         {{'q', "_JUMPLIST_TEXT", "Popup text:"},
          {'q', "_JUMPLIST_TABLE", "Popup list row:"},
          {'e', "JumpTableColCount", "Popup list columns:"},
          {'q', "TABLE", "Class list row:"},
          {'e', "TableCols", "Class list columns:"},
          {'q', "_MEMBER_TABLE", "Routine list row:"},
          {'e', "MemberTableCols", "Routine list columns:"}},
         1},
        {"Description Substitution", 8, "RTF Description Substitution", "Description Substitution", 5011,
         "The formatting rules description comments call by name; each %s takes one argument.", {}, 1},
        {"Content File", -1, "Content File", "Content File", 5012,
         "The contents file written beside the RTF output, named like the help file with the extension .cnt.",
         {{'e', "TARGETFILE", "Help file:"},
          {'c', "UNIT_LINKS", "List the units"},
          {'c', "CLASS_LINKS", "List the classes"},
          {'c', "ROUTINE_LINKS", "List the global routines"},
          {'c', "OVERVIEW_LINKS", "List the overviews"},
          {'c', "CREATE_CONTENTFILE", "Write the contents file"}},
         1},
    };
    return pages;
}

constexpr int kPageWidth = 566, kPageHeight = 444;

TIniSectionGrid* AddGrid(TOptionsPanel* Page, const char* Name, const char* Key, const char* Value, bool Counter,
                         const char* Variable) {
    auto* grid = new TIniSectionGrid(Page->Owner());
    grid->SetName(Name);
    grid->SetParent(Page);
    grid->SetBounds(16, Page->TitleHeight() + 8, kPageWidth - 32, kPageHeight - Page->TitleHeight() - 48);
    grid->SetKeyName(Key);
    grid->SetValueName(Value);
    grid->SetKeyWidth(Counter ? 70 : 110);
    grid->SetValueWidth(kPageWidth - 32 - grid->KeyWidth() - 24);
    if (Counter) {
        grid->SetCounterVariable(Variable);
        grid->SetCounterMode(true);
    }
    auto* hint = new TLabel(Page->Owner());
    hint->SetParent(Page);
    hint->SetBounds(16, kPageHeight - 32, kPageWidth - 32, 16);
    hint->SetCaption(kGridHint);
    return grid;
}

// The controls of one transfer, in the order that tells them apart: the
// grid before every other windowed control (its cell editor is an edit).
void Transfer(TWinControl* Parent, TIniFile* IniFile, const std::string& Section, bool Save) {
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        TControl* control = Parent->Controls(i);
        if (dynamic_cast<TLabel*>(control)) continue;
        const std::string key = IniKeyOfName(control->Name());
        if (auto* grid = dynamic_cast<TIniSectionGrid*>(control)) {
            if (Save)
                grid->SaveSection(IniFile, Section, grid->Tag() == 1);
            else
                grid->LoadSection(IniFile, Section);
        } else if (auto* edit = dynamic_cast<TCustomEdit*>(control)) {
            if (key.empty()) continue;
            if (Save) {
                const std::string text = edit->GetText();
                IniFile->WriteString(Section, key, edit->Tag() == 1 ? "'" + TrimRight(text) + " '" : text);
            } else {
                // CR LF cannot be a value: it marks a missing key.
                const std::string value = IniFile->ReadString(Section, key, "\r\n");
                if (value != "\r\n") edit->SetText(value);
            }
        } else if (auto* check = dynamic_cast<TCheckBox*>(control)) {
            if (key.empty()) continue;
            if (Save)
                IniFile->WriteBool(Section, key, check->Checked());
            else if (IniFile->ValueExists(Section, key))
                check->SetChecked(IniFile->ReadBool(Section, key, false));
        } else if (auto* inner = dynamic_cast<TWinControl*>(control)) {
            Transfer(inner, IniFile, Section, Save);
        }
    }
}

}  // namespace

std::string IniKeyOfName(const std::string& Name) {
    std::string key = Name;
    if (!key.empty() && key[0] == '_')
        key[0] = ' ';
    else
        for (char& c : key)
            if (c == '_') c = ' ';
    return Trim(key);
}

THelpGeneratorSettingsDLG::THelpGeneratorSettingsDLG(TComponent* AOwner) : TForm(AOwner) {
    SetName("HelpGeneratorSettingsDLG");
    SetCaption(kDesignCaption);
    SetBorderStyle(bsDialog);
    SetBorderIcons(TBorderIcons{biSystemMenu});
    SetPosition(poScreenCenter);
    SetKeyPreview(true);
    SetClientWidth(760);
    SetClientHeight(496);

    OptionsTV = new TTreeView(this);
    OptionsTV->SetName("OptionsTV");
    OptionsTV->SetParent(this);
    OptionsTV->SetBounds(8, 8, 170, kPageHeight);
    OptionsTV->SetReadOnly(true);
    OptionsTV->SetHideSelection(false);

    OkBTN = new TButton(this);
    OkBTN->SetName("OkBTN");
    OkBTN->SetParent(this);
    OkBTN->SetBounds(592, 462, 75, 25);
    OkBTN->SetCaption("&Ok");
    OkBTN->SetDefault(true);
    OkBTN->OnClick = [this](TObject* s) { OkBTNClick(s); };

    CancelBTN = new TButton(this);
    CancelBTN->SetName("CancelBTN");
    CancelBTN->SetParent(this);
    CancelBTN->SetBounds(677, 462, 75, 25);
    CancelBTN->SetCaption("&Cancel");
    CancelBTN->SetCancel(true);
    CancelBTN->OnClick = [this](TObject* s) { CancelBTNClick(s); };

    BuildPages();
    OptionsTV->OnChange = [this](TObject* s, TTreeNode* n) { OptionsTVChange(s, n); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    FormCreate();
}

void THelpGeneratorSettingsDLG::BuildPages() {
    const auto& specs = PageSpecs();
    for (size_t p = 0; p < specs.size(); ++p) {
        const TPageSpec& spec = specs[p];
        auto* page = new TOptionsPanel(this);
        page->SetName("OptionsPanel" + IntToStr(static_cast<int64_t>(p)));
        page->SetParent(this);
        page->SetBounds(186, 8, kPageWidth, kPageHeight);
        page->SetTitle(spec.Title);
        page->SetDescription(spec.Description);
        page->SetIniSectionName(spec.Section);
        Pages[p] = page;

        const int top = page->TitleHeight() + 8;
        const size_t perColumn = (spec.Items.size() + static_cast<size_t>(spec.Columns) - 1) /
                                 static_cast<size_t>(spec.Columns);
        const int columnWidth = (kPageWidth - 16) / spec.Columns;
        // One row per item in the page's order (a check box 22 pixels, an
        // edit field 26); several columns hold edit fields only.
        int next = top;
        for (size_t i = 0, editIndex = 0; i < spec.Items.size(); ++i) {
            const TItem& item = spec.Items[i];
            if (item.Kind == 'c') {
                auto* check = new TCheckBox(this);
                check->SetName(item.Name);
                check->SetParent(page);
                check->SetBounds(16, next, kPageWidth - 32, 17);
                check->SetCaption(item.Caption);
                next += 22;
                continue;
            }
            const int column = spec.Columns > 1 ? static_cast<int>(editIndex / perColumn) : 0;
            const int row = static_cast<int>(editIndex % perColumn);
            const int x = 16 + column * columnWidth, y = spec.Columns > 1 ? top + row * 22 : next;
            if (spec.Columns == 1) next += 26;
            const int labelWidth = spec.Columns > 1 ? 130 : 150;
            auto* label = new TLabel(this);
            label->SetParent(page);
            label->SetBounds(x, y + 3, labelWidth, 16);
            label->SetCaption(item.Caption);
            auto* edit = new TEdit(this);
            edit->SetName(item.Name);
            edit->SetParent(page);
            edit->SetBounds(x + labelWidth, y, columnWidth - labelWidth - 16, 21);
            edit->SetText("");
            if (item.Kind == 'q') edit->SetTag(1);
            ++editIndex;
        }
    }
    FontIniSectionGrid = AddGrid(Pages[9], "FontIniSectionGrid", "Font", "RTF - Font Definition", true, "Font");
    ColorIniSectionGrid = AddGrid(Pages[10], "ColorIniSectionGrid", "Color", "RTF Color Definition", true, "Color");
    DescriptionIniSectionGrid = AddGrid(Pages[14], "DescriptionIniSectionGrid", "Description",
                                        "RTF Substitution for this description", false, "");
    DescriptionIniSectionGrid->SetTag(1);
}

void THelpGeneratorSettingsDLG::FormCreate() {
    const auto& specs = PageSpecs();
    OptionsTV->Items()->Clear();
    for (size_t p = 0; p < specs.size(); ++p) {
        TTreeNode* parent = specs[p].Parent >= 0 ? Nodes[static_cast<size_t>(specs[p].Parent)] : nullptr;
        Nodes[p] = parent ? OptionsTV->Items()->AddChildObject(parent, specs[p].Node, Pages[p])
                          : OptionsTV->Items()->AddObject(nullptr, specs[p].Node, Pages[p]);
        Pages[p]->SetVisible(false);
    }
    OptionsTV->FullExpand();
    CurrentPage = nullptr;
    OptionsTV->SetSelected(Nodes[0]);
    if (CurrentPage == nullptr) OptionsTVChange(OptionsTV, Nodes[0]);
}

void THelpGeneratorSettingsDLG::OptionsTVChange(TObject*, TTreeNode* Node) {
    auto* page = Node ? static_cast<TOptionsPanel*>(Node->Data()) : nullptr;
    if (page == CurrentPage) return;
    if (CurrentPage) CurrentPage->SetVisible(false);
    CurrentPage = page;
    if (CurrentPage) CurrentPage->SetVisible(true);
}

void THelpGeneratorSettingsDLG::ShowPage(int Index) {
    if (Index >= 0 && Index < kPageCount) OptionsTV->SetSelected(Nodes[static_cast<size_t>(Index)]);
}

int THelpGeneratorSettingsDLG::HelpContextOfPage(const TOptionsPanel* Page) const {
    for (size_t p = 0; p < Pages.size(); ++p)
        if (Pages[p] == Page) return PageSpecs()[p].HelpContext;
    return kNoPageHelpContext;
}

void THelpGeneratorSettingsDLG::FormKeyDown(TObject*, WORD& Key, TShiftState) {
    if (Key != VK_F1) return;
    Key = 0;
    ShowHelpContext(HelpContextOfPage(CurrentPage));
}

void THelpGeneratorSettingsDLG::TransferPage(TOptionsPanel* Page, TIniFile* IniFile, bool Save) {
    Transfer(Page, IniFile, Page->IniSectionName(), Save);
}

void THelpGeneratorSettingsDLG::LoadPages(const std::string& AFileName) {
    TIniFile ini(AFileName);
    for (TOptionsPanel* page : Pages) TransferPage(page, &ini, false);
}

bool THelpGeneratorSettingsDLG::SavePages(const std::string& AFileName, std::string& Error) {
    // Every page goes into a copy first, so a failure half way leaves the
    // file as it was; the copy then replaces it in one rename. The copy has
    // a name of its own: a user's file beside this one is never touched.
    const std::string path = mirvane::HostPath(AFileName);
    const std::string copy = mirvane::CreateFileBeside(path);
    int err = copy.empty() ? errno : 0;
    bool ok = false;
    try {
        std::string bytes;
        ReadRegularFile(AFileName, bytes);
        if (!err) err = mirvane::WriteFileAtomically(copy, bytes, mirvane::SaveSync::Lazy);
        if (!err) {
            {
                TIniFile ini(copy);
                for (TOptionsPanel* page : Pages) TransferPage(page, &ini, true);
                ini.UpdateFile();
            }
            std::string saved;
            if (ReadRegularFile(copy, saved)) err = mirvane::WriteFileAtomically(path, saved, mirvane::SaveSync::Durable);
            ok = err == 0;
        }
    } catch (const EIniFileException& e) {
        // The copy could not be saved: the system's reason is still errno.
        if (e.Message() == Format(mirvane::msg::SIniFileWriteError, copy)) err = errno;
        ok = false;
    } catch (const Exception&) {
        ok = false;
    }
    if (!copy.empty()) DeleteFile(copy);
    // A failure of the system's names its reason; one of the INI object
    // (a key it cannot hold, the copy unwritable) says only the file.
    if (!ok) Error = err ? mirvane::SaveErrorMessage(AFileName, err) : Format(mirvane::msg::SIniFileWriteError, AFileName);
    return ok;
}

bool THelpGeneratorSettingsDLG::Execute(const std::string& AFileName) {
    LoadPages(AFileName);
    SetCaption(Format(kCaption, AFileName));
    FileName = AFileName;
    return ShowModal() == mrOk;
}

void THelpGeneratorSettingsDLG::OkBTNClick(TObject*) {
    if (!FileName.empty()) {
        std::string error;
        if (!SavePages(FileName, error)) {
            // The dialog stays, with what the user typed.
            MessageDlg(error, mtError, TMsgDlgButtons{mbOK}, 0);
            return;
        }
    }
    SetModalResult(mrOk);
}

void THelpGeneratorSettingsDLG::CancelBTNClick(TObject*) { SetModalResult(mrCancel); }
