#include "views/ExtendedFilter.h"

#include <memory>

#include "controls/HelpCalls.h"
#include "core/project/FilterList.h"
#include "core/project/MVSettings.h"
#include "views/DialogControls.h"
#include "vcl/Dialogs.h"
#include "win/Profile.h"
#include "win/Resources.h"

using mirvane::dialogs::Place;
using namespace mirvane::filterdlg;

namespace {

const std::string kSectionPrefix = "Filter\\";

// A value in one pair of quotes loses them when the file is read back.
bool ReadsBackQuoted(const std::string& Name) {
    return Name.size() >= 2 && (Name[0] == '"' || Name[0] == '\'') && Name.back() == Name[0];
}

}  // namespace

bool mirvane::filterdlg::IsValidFilterName(const std::string& Name, const TFilterList* Filters,
                                           const TFilterDescription* Self) {
    std::string name = Trim(Name);
    if (name.empty() || ReadsBackQuoted(name)) return false;
    if (!mirvane::profile::CanHoldSection(kSectionPrefix + name) || !mirvane::profile::CanHoldValue(name))
        return false;
    if (!Filters) return true;
    for (int i = 0; i < Filters->Count(); ++i) {
        TFilterDescription* other = Filters->Items(i);
        if (other != Self && mirvane::profile::SameSectionName(kSectionPrefix + other->Name, kSectionPrefix + name))
            return false;
    }
    return true;
}

TExtendedFilterDLG::TExtendedFilterDLG(TComponent* AOwner) : TForm(AOwner) {
    SetName("ExtendedFilterDLG");
    SetCaption("Class Filter");
    SetBorderStyle(bsDialog);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    SetClientWidth(481);
    SetClientHeight(287);
    SetKeyPreview(true);

    FilterNameL = Place<TLabel>(this, "FilterNameL", "Filter &Name:", 8, 12, 60, 13);
    FilterNameE = Place<TEdit>(this, "FilterNameE", 80, 8, 393, 21);
    FilterNameL->SetFocusControl(FilterNameE);

    ApplyGB = Place<TGroupBox>(this, "ApplyGB", "Apply filter to", 8, 36, 465, 41);
    ApplyToProjectCHB = Place<TCheckBox>(ApplyGB, "ApplyToProjectCHB", "&Project", 12, 17, 120, 17);
    ApplyToExternalsCHB = Place<TCheckBox>(ApplyGB, "ApplyToExternalsCHB", "&External files", 140, 17, 120, 17);

    ShowGB = Place<TGroupBox>(this, "ShowGB", "Show classes where", 8, 84, 465, 162);
    struct RowSpec {
        TLabel** Label;
        const char* LabelName;
        const char* Caption;
        TEdit** Edit;
        const char* EditName;
        TRadioButton** Radios[3];
        const char* RadioNames[3];
    } rows[] = {
        {&NameL, "NameL", "Names", &NameE, "NameE", {&NameContainRB, &NameExactRB, &NameBeginRB},
         {"NameContainRB", "NameExactRB", "NameBeginRB"}},
        {&AncestorL, "AncestorL", "Ancestors", &AncestorE, "AncestorE",
         {&AncestorContainRB, &AncestorExactRB, &AncestorBeginRB},
         {"AncestorContainRB", "AncestorExactRB", "AncestorBeginRB"}},
        {&FileL, "FileL", "Filenames", &FileE, "FileE", {&FileContainRB, &FileExactRB, &FileBeginRB},
         {"FileContainRB", "FileExactRB", "FileBeginRB"}},
    };
    const char* radioCaptions[3] = {"contain", "match exactly", "begin with"};
    int top = 18;
    for (const RowSpec& r : rows) {
        *r.Label = Place<TLabel>(ShowGB, r.LabelName, r.Caption, 8, top + 3, 60, 13);
        *r.Edit = Place<TEdit>(ShowGB, r.EditName, 72, top, 150, 21);
        (*r.Label)->SetFocusControl(*r.Edit);
        // Each row's choice is a group of its own.
        auto* group = Place<TPanel>(ShowGB, (std::string(r.EditName) + "Kinds").c_str(), 228, top, 232, 21);
        group->SetBevelOuter(bvNone);
        group->SetCaption("");
        int left = 0;
        for (int k = 0; k < 3; ++k) {
            int width = k == 0 ? 64 : k == 1 ? 92 : 72;
            *r.Radios[k] = Place<TRadioButton>(group, r.RadioNames[k], radioCaptions[k], left, 2, width, 17);
            left += width + 2;
        }
        (*r.Radios[0])->SetChecked(true);
        top += 28;
    }
    MatchL = Place<TLabel>(ShowGB, "MatchL", "Match", 8, top + 3, 40, 13);
    auto* matchGroup = Place<TPanel>(ShowGB, "MatchPanel", 72, top, 160, 21);
    matchGroup->SetBevelOuter(bvNone);
    matchGroup->SetCaption("");
    MatchAnyRB = Place<TRadioButton>(matchGroup, "MatchAnyRB", "OR", 0, 2, 50, 17);
    MatchAllRB = Place<TRadioButton>(matchGroup, "MatchAllRB", "AND", 56, 2, 50, 17);
    MatchAnyRB->SetChecked(true);
    HintL = Place<TLabel>(ShowGB, "HintL",
                          "Hints: Use the ; character to create a list of items to be matched. Use the ! "
                          "character before a list item for boolean NOT.",
                          8, top + 26, 449, 28);
    HintL->SetAutoSize(false);
    HintL->SetWordWrap(true);
    HintL->SetBounds(8, top + 26, 449, 28);

    OkBTN = Place<TButton>(this, "OkBTN", "&Ok", 318, 254, 75, 25);
    OkBTN->SetDefault(true);
    OkBTN->OnClick = [this](TObject*) { OkBTNClick(); };
    CancelBTN = Place<TButton>(this, "CancelBTN", "&Cancel", 398, 254, 75, 25);
    CancelBTN->SetCancel(true);
    CancelBTN->SetModalResult(mrCancel);
    SetActiveControl(FilterNameE);
}

TExtendedFilterDLG::Row TExtendedFilterDLG::Rows(int FilterType) const {
    switch (FilterType) {
    case TFilter::ftClassName: return {NameE, NameContainRB, NameExactRB, NameBeginRB};
    case TFilter::ftAncestor: return {AncestorE, AncestorContainRB, AncestorExactRB, AncestorBeginRB};
    default: return {FileE, FileContainRB, FileExactRB, FileBeginRB};
    }
}

void TExtendedFilterDLG::LoadFilter() {
    FilterNameE->SetText(Filter->Name);
    ApplyToProjectCHB->SetChecked(Filter->ApplyToProject);
    ApplyToExternalsCHB->SetChecked(Filter->ApplyToExternals);
    std::string texts[3];
    // A row shows the match kind of its first condition (they differ only
    // in a hand-edited file).
    int kinds[3] = {-1, -1, -1};
    for (const auto& condition : Filter->Conditions) {
        int type = condition->FilterType;
        if (type < TFilter::ftClassName || type > TFilter::ftFileName) continue;
        std::string& text = texts[type];
        if (!text.empty()) text += "; ";
        text += condition->GetText();
        if (kinds[type] < 0) kinds[type] = condition->MatchKind;
    }
    for (int type = TFilter::ftClassName; type <= TFilter::ftFileName; ++type) {
        Row r = Rows(type);
        r.Edit->SetText(texts[type]);
        TRadioButton* shown = kinds[type] == TFilter::fmEquals       ? r.Exact
                              : kinds[type] == TFilter::fmStartsWith ? r.Begin
                                                                     : r.Contain;
        shown->SetChecked(true);
    }
    (Filter->MatchMode == TFilterDescription::mmAll ? MatchAllRB : MatchAnyRB)->SetChecked(true);
}

void TExtendedFilterDLG::StoreFilter() {
    Filter->Clear();
    // Stored trimmed: the settings file drops the blanks around a section
    // name, so an untrimmed name would not find its section again.
    Filter->Name = Trim(FilterNameE->Text());
    Filter->ApplyToProject = ApplyToProjectCHB->Checked();
    Filter->ApplyToExternals = ApplyToExternalsCHB->Checked();
    if (MatchAnyRB->Checked()) Filter->MatchMode = TFilterDescription::mmAny;
    else if (MatchAllRB->Checked()) Filter->MatchMode = TFilterDescription::mmAll;
    for (int type = TFilter::ftClassName; type <= TFilter::ftFileName; ++type) {
        Row r = Rows(type);
        int kind = r.Exact->Checked() ? TFilter::fmEquals : r.Begin->Checked() ? TFilter::fmStartsWith : TFilter::fmContains;
        std::string text = r.Edit->Text();
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find(';', start);
            if (end == std::string::npos) end = text.size();
            std::string piece = Trim(text.substr(start, end - start));
            if (!piece.empty()) Filter->Add(type, piece, kind);
            start = end + 1;
        }
    }
}

void TExtendedFilterDLG::OkBTNClick() {
    if (!IsValidFilterName(FilterNameE->Text(), FilterList, Filter)) {
        // The dialog stays on top; its message must come up above it.
        std::unique_ptr<TMessageForm, void (*)(TMessageForm*)> message(
            CreateMessageDialog(mirvane::LoadStr(SFilterNameRules), mtInformation, TMsgDlgButtons{mbOK}),
            [](TMessageForm* m) { m->Free(); });
        message->SetFormStyle(fsStayOnTop);
        message->ShowModal();
        return;
    }
    StoreFilter();
    SetModalResult(mrOk);
}

bool TExtendedFilterDLG::Execute(TFilterDescription* AFilter, TFilterList* Filters) {
    Prepare(AFilter, Filters);
    return ShowModal() == mrOk;
}

void TExtendedFilterDLG::Prepare(TFilterDescription* AFilter, TFilterList* Filters) {
    Filter = AFilter;
    FilterList = Filters;
    if (!FilterList && Settings && Settings->ProjectSettings) FilterList = Settings->ProjectSettings->ClassFilters.get();
    LoadFilter();
    SetActiveControl(FilterNameE);
}

void TExtendedFilterDLG::KeyDown(WORD& Key, TShiftState Shift) {
    if (mirvane::dialogs::HelpKey(Key, kHelpContext)) return;
    TForm::KeyDown(Key, Shift);
}

bool ExecuteExtendedFilterDialog(TFilterDescription* Filter, TFilterList* Filters) {
    return mirvane::dialogs::CreateOwnedForm<TExtendedFilterDLG>()->Execute(Filter, Filters);
}
