// A Pascal unit with TFoo and a C++ header and source with TBar, open in the
// simulated IDE and parsed into a project model, for the member dialogs'
// tests; the dialog is filled as Execute fills it, not shown.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/model/ClassList.h"
#include "core/model/IncludeFilesList.h"
#include "core/project/MVSettings.h"
#include "core/source/CPPParser.h"
#include "core/source/PascalParser.h"
#include "support/HostFixture.h"
#include "tests/generate/code/RecordingServices.h"

namespace mirvane::test {

inline const std::string FooUnit =
    "unit Foo;\r\n\r\ninterface\r\n\r\ntype\r\n  TFoo = class(TObject)\r\n      private\r\n        A: Integer;\r\n"
    "  end;\r\n\r\nimplementation\r\n\r\nend.\r\n";
inline const std::string BarHeader = "class TBar : public TObject\r\n{\r\npublic:\r\n    __fastcall TBar();\r\n};\r\n";
inline const std::string BarSource = "#include \"Bar.h\"\r\n\r\n__fastcall TBar::TBar()\r\n{\r\n}\r\n";

struct FormFreer {
    void operator()(TControl* Form) const { Form->Free(); }
};

template <typename TDialog>
class MemberDialogTest : public ::testing::Test {
protected:
    // The texts opened; a fixture of its own may give others (with TFoo in
    // the unit and TBar in the header) before SetUp.
    std::string UnitText = FooUnit, HeaderText = BarHeader, SourceText = BarSource;
    std::string UnitName = "Foo.pas";

    void SetUp() override {
        settings = std::make_unique<TMVSettings>(std::string());
        Settings = settings.get();
        services.Project = &model;
        SetMemberDialogServices(&services);
        pas = host.Dir().write(UnitName, UnitText);
        h = host.Dir().write("Bar.h", HeaderText);
        cpp = host.Dir().write("Bar.cpp", SourceText);
        for (const std::string& f : {pas, h, cpp}) EXPECT_TRUE(host.Host().OpenFile(f));
        ParsePascalText(&model, pas, UnitText, false, false, nullptr);
        ParseCPPText(&model, h, HeaderText, false, nullptr);
        model.Includes->Add(cpp)->Add(h);
        foo = model.FindClass("TFoo");
        bar = model.FindClass("TBar");
        ASSERT_TRUE(foo && bar);
    }
    void TearDown() override {
        SetMemberDialogServices(nullptr);
        Settings = nullptr;
    }
    std::unique_ptr<TDialog, FormFreer> Open(TClassDescription* Class) {
        std::unique_ptr<TDialog, FormFreer> d(mirvane::Make<TDialog>(Application));
        d->Prepare(&model, Class);
        return d;
    }
    std::string Text(const std::string& File) { return host.Host().BufferText(File); }

    HostFixture host;
    std::unique_ptr<TMVSettings> settings;
    TClasslist model;
    RecordingServices services;
    std::string pas, h, cpp;
    TClassDescription* foo = nullptr;
    TClassDescription* bar = nullptr;
};

}  // namespace mirvane::test
