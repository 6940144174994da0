// The class filter dialog over the project's filter list: how the rows'
// texts and choices become conditions, the name rules, and what the
// project settings file holds afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/project/CurrentProjectSettings.h"
#include "core/project/FilterList.h"
#include "support/Gui.h"
#include "support/TempDir.h"
#include "vcl/Forms.h"
#include "views/ExtendedFilter.h"

namespace {

using mirvane::test::Answers;
using mirvane::test::SeenDialog;

// Each test owns an empty filter list and a queue of scripted answers. The list serves only as the
// set of names the dialog checks against; a filter under edit is in it only when the test adds it.
class ExtendedFilterTest : public ::testing::Test {
protected:
    void TearDown() override { mirvane::ResetApplication(); }

    // Runs the dialog on Filter; Steps fill it in, then OK is clicked.
    bool Run(TFilterDescription* Filter, std::function<void(TExtendedFilterDLG*)> Steps, bool Confirm = true) {
        // The answer has to be registered before the dialog opens, because the execute call below
        // returns only once the form has closed. It is matched by the caption "Class Filter".
        // Steps runs first, so a test can read or change controls before the closing click.
        answers.Form("Class Filter", [Steps, Confirm](TCustomForm* Form) {
            auto* d = static_cast<TExtendedFilterDLG*>(Form);
            Steps(d);
            if (Confirm) d->OkBTN->Click();
            else d->CancelBTN->Click();
        });
        return ExecuteExtendedFilterDialog(Filter, &filters);
    }

    TFilterList filters;
    Answers answers;
};

// Flattens a filter into one comparable line: name, match mode, then type/kind, text and flags per
// condition. An ancestor condition "!*TForm" matched by "contain" gives "1/0 !*TForm not desc".
// ApplyToExternals is left out, so a test that cares about it must check it separately.
std::string Describe(const TFilterDescription& f) {
    std::string s = f.Name + " m" + std::to_string(f.MatchMode);
    for (const auto& c : f.Conditions)
        s += " | " + std::to_string(c->FilterType) + "/" + std::to_string(c->MatchKind) + " " + c->GetText() +
             (c->Negate ? " not" : "") + (c->Descendants ? " desc" : "");
    return s;
}

// Text is split at semicolons, pieces are trimmed and empty ones dropped, so "a; !b;; c" yields
// three conditions and ";;  ;" none. A leading "!" sets Negate and, in the ancestor row, "*" sets
// Descendants, yet both characters stay in the stored text. One radio choice applies to every
// condition of its row.
TEST_F(ExtendedFilterTest, RowsBecomeConditionsOfTheirTypeAndKind) {
    struct Case {
        const char* Row;  // "name", "ancestor", "file"
        const char* Text;
        int Kind;  // 0 contain, 1 begin, 2 exact (as the radio buttons map)
        const char* Expected;
    } cases[] = {
        {"name", "a; !b;; c", 1, "F m0 | 0/1 a | 0/1 !b not | 0/1 c"},
        {"ancestor", "!*TForm", 0, "F m0 | 1/0 !*TForm not desc"},
        {"ancestor", " *TShape ;", 2, "F m0 | 1/2 *TShape desc"},
        {"file", ";;  ;", 2, "F m0"},
        {"file", "Shapes.h", 2, "F m0 | 2/2 Shapes.h"},
    };
    for (const Case& c : cases) {
        TFilterDescription f;
        ASSERT_TRUE(Run(&f, [&](TExtendedFilterDLG* d) {
            d->FilterNameE->SetText("F");
            std::string row = c.Row;
            TEdit* edit = row == "name" ? d->NameE : row == "ancestor" ? d->AncestorE : d->FileE;
            // Rows follow r and columns follow Kind, so the column order must match the numbers
            // expected after the slash.
            TRadioButton* kinds[3][3] = {{d->NameContainRB, d->NameBeginRB, d->NameExactRB},
                                        {d->AncestorContainRB, d->AncestorBeginRB, d->AncestorExactRB},
                                        {d->FileContainRB, d->FileBeginRB, d->FileExactRB}};
            int r = row == "name" ? 0 : row == "ancestor" ? 1 : 2;
            edit->SetText(c.Text);
            kinds[r][c.Kind]->SetChecked(true);
        }));
        EXPECT_EQ(Describe(f), c.Expected) << c.Text;
    }
}

TEST_F(ExtendedFilterTest, AnUnchangedFilterComesBackAsItWas) {
    auto f = std::make_unique<TFilterDescription>();
    f->Name = "Shapes";
    f->MatchMode = TFilterDescription::mmAll;
    f->ApplyToExternals = false;
    f->Add(TFilter::ftClassName, "!Rect", TFilter::fmStartsWith);
    f->Add(TFilter::ftClassName, "Shape", TFilter::fmStartsWith);
    f->Add(TFilter::ftAncestor, "*TShape", TFilter::fmEquals);
    f->Add(TFilter::ftFileName, "Shapes", TFilter::fmContains);
    std::string before = Describe(*f);
    // Ownership moves to the list on the next line, so a plain pointer is kept for the dialog and
    // the final comparison.
    TFilterDescription* filter = f.get();
    filters.Add(std::move(f));
    std::string names, ancestors;
    // The flags start at the opposite of their expected values, so a callback that never ran could
    // not pass.
    bool andChecked = false, beginChecked = false, exactChecked = false, externals = true;
    ASSERT_TRUE(Run(filter, [&](TExtendedFilterDLG* d) {
        names = d->NameE->Text();
        ancestors = d->AncestorE->Text();
        andChecked = d->MatchAllRB->Checked();
        beginChecked = d->NameBeginRB->Checked();
        exactChecked = d->AncestorExactRB->Checked();
        externals = d->ApplyToExternalsCHB->Checked();
    }));
    // Conditions of one type are joined back with "; ", the reverse of the split done on OK.
    EXPECT_EQ(names, "!Rect; Shape");
    EXPECT_EQ(ancestors, "*TShape");
    EXPECT_TRUE(andChecked);
    EXPECT_TRUE(beginChecked);
    EXPECT_TRUE(exactChecked);
    EXPECT_FALSE(externals);
    EXPECT_EQ(Describe(*filter), before);
}

TEST_F(ExtendedFilterTest, CancelLeavesTheFilterAlone) {
    TFilterDescription f;
    f.Name = "Old";
    f.Add(TFilter::ftClassName, "X", TFilter::fmContains);
    EXPECT_FALSE(Run(&f, [](TExtendedFilterDLG* d) {
        d->FilterNameE->SetText("New");
        d->NameE->SetText("Y; Z");
    }, false));
    EXPECT_EQ(Describe(f), "Old m0 | 0/0 X");
}

// Blank names fail, as do names equal to an existing one after trimming and ignoring case: " forms
// " collides with "Forms". A "]" would end the section header early, since the name becomes part
// of "[Filter\Name]" in the settings file.
TEST_F(ExtendedFilterTest, NamesThatCannotStandAreRefusedAndTheDialogStays) {
    auto other = std::make_unique<TFilterDescription>();
    other->Name = "Forms";
    filters.Add(std::move(other));
    const char* refused[] = {"", "   ", "FORMS", " forms ", "A]B", "\"Quoted\"", "'q'"};
    for (const char* name : refused) {
        TFilterDescription f;
        SeenDialog seen;
        bool stayed = false;
        // Queued before Run because the message box appears while Steps is still executing, inside
        // the OK click.
        answers.Message(mbOK, &seen, "Information");
        EXPECT_FALSE(Run(&f, [&](TExtendedFilterDLG* d) {
            d->FilterNameE->SetText(name);
            d->OkBTN->Click();
            // mrNone means the refused OK did not close the form; the Cancel click in Run then
            // ends it.
            stayed = d->ModalResult() == mrNone;
        }, false)) << name;
        EXPECT_TRUE(stayed) << name;
        EXPECT_EQ(seen.Message, "Please enter a name for this filter. Filter names must be unique!");
        EXPECT_EQ(seen.DlgType, mtInformation);
        EXPECT_EQ(f.Name, "") << "nothing stored for " << name;
    }
}

// The filter being edited is excluded from the uniqueness check, so "Forms" may become "FORMS".
TEST_F(ExtendedFilterTest, AFilterKeepsItsOwnNameInAnyCaseAndNamesAreStoredTrimmed) {
    auto own = std::make_unique<TFilterDescription>();
    own->Name = "Forms";
    TFilterDescription* filter = own.get();
    filters.Add(std::move(own));
    ASSERT_TRUE(Run(filter, [](TExtendedFilterDLG* d) { d->FilterNameE->SetText("  FORMS "); }));
    EXPECT_EQ(filter->Name, "FORMS");
    TFilterDescription fresh;
    ASSERT_TRUE(Run(&fresh, [](TExtendedFilterDLG* d) { d->FilterNameE->SetText(" Forms 2\t"); }));
    EXPECT_EQ(fresh.Name, "Forms 2");
}

TEST_F(ExtendedFilterTest, TheProjectSettingsFileHoldsTheFilterAndStaysTheSameAfterAnUntouchedOk) {
    mirvane::test::TempDir dir;
    TCurrentProjectSettings project;
    project.SetProjectFile(dir.file("Sketchpad.bpr"));
    auto f = std::make_unique<TFilterDescription>();
    TFilterDescription* filter = f.get();
    ASSERT_TRUE(Run(filter, [](TExtendedFilterDLG* d) {
        d->FilterNameE->SetText("Forms");
        d->AncestorE->SetText("!*TForm");
    }));
    // The filter is handed over only after the dialog has filled it in, so the section is saved
    // under its final name.
    project.ClassFilters->Add(std::move(f));
    project.Save();
    std::string text = mirvane::test::ReadFileBytes(project.SettingsFileName());
    // Matched byte for byte, including key order and CRLF. Type0 and Kind0 are the numbers
    // Describe prints as "1/0", and the "!" and "*" prefixes travel inside Value0.
    const std::string section =
        "[Filter\\Forms]\r\nMatch=0\r\nApplyToProject=1\r\nApplyToExternals=1\r\nCount=1\r\nValue0=!*TForm\r\n"
        "Type0=1\r\nKind0=0\r\n";
    EXPECT_NE(text.find(section), std::string::npos) << text;

    // A second settings object makes the filter come from the file rather than from memory.
    TCurrentProjectSettings reopened;
    reopened.Load(dir.file("Sketchpad.bpr"));
    ASSERT_EQ(reopened.ClassFilters->Count(), 1);
    // The empty step still ends in an OK click, so the conditions are rebuilt from the row texts
    // before saving.
    ASSERT_TRUE(Run(reopened.ClassFilters->Items(0), [](TExtendedFilterDLG*) {}));
    reopened.Save();
    EXPECT_EQ(mirvane::test::ReadFileBytes(reopened.SettingsFileName()), text);
}

TEST(FilterNameRules, SectionSyntaxAndComparison) {
    using mirvane::filterdlg::IsValidFilterName;
    TFilterList list;
    auto a = std::make_unique<TFilterDescription>();
    a->Name = "Alpha";
    TFilterDescription* alpha = a.get();
    list.Add(std::move(a));
    EXPECT_TRUE(IsValidFilterName("Beta", &list, nullptr));
    // The third argument names the filter to skip in the comparison; with nullptr every entry
    // counts, so "ALPHA " is refused below.
    EXPECT_TRUE(IsValidFilterName("alpha", &list, alpha));
    EXPECT_FALSE(IsValidFilterName("ALPHA ", &list, nullptr));
    // A line break would split the section header across two lines.
    EXPECT_FALSE(IsValidFilterName("a\r\nb", &list, nullptr));
    // A backslash is accepted even though the header already uses one after "Filter".
    EXPECT_TRUE(IsValidFilterName("Alpha\\Sub", &list, nullptr));
}

}  // namespace
