#include "generate/code/CodeGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/IncludeFilesList.h"
#include "core/model/MethodDescription.h"
#include "core/project/MVSettings.h"
#include "core/source/CPPParser.h"
#include "core/source/EditorStreams.h"
#include "core/source/PascalParser.h"
#include "support/HostFixture.h"
#include "support/TempDir.h"

using mirvane::test::HostFixture;
using mirvane::test::TempDir;

namespace {

const char* const kUnit =
    "unit Shapes;\r\n\r\ninterface\r\n\r\ntype\r\n  TShape = class(TObject)\r\n      private\r\n"
    "        FSize: Integer;\r\n      public\r\n        procedure Alpha;\r\n        procedure Gamma;\r\n  end;\r\n\r\n"
    "implementation\r\n\r\nprocedure TShape.Alpha;\r\nbegin\r\nend;\r\n\r\nprocedure TShape.Gamma;\r\nbegin\r\nend;\r\n"
    "\r\nend.\r\n";

const char* const kHeader = "class TFoo : public TBase\r\n{\r\nprotected:\r\n    int FCount;\r\n};\r\n";
const char* const kSource = "#include \"Foo.h\"\r\n";

class CodeGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<TMVSettings>(std::string());
        Settings = settings.get();
    }
    void TearDown() override { Settings = nullptr; }

    mirvane::idehost::TIdeHost& ide() { return host.Host(); }
    int UndoCount(const std::string& File) {
        auto buffer = ide().Buffer(File);
        EXPECT_TRUE(buffer) << File << " is not open";
        return buffer ? buffer->UndoCount() : -1;
    }

    // The model of a file as its last save gave it.
    TClassDescription* Load(const std::string& File, const std::string& Text, const std::string& Name) {
        if (IsCpp(File))
            ParseCPPText(&model, File, Text, false, nullptr);
        else
            ParsePascalText(&model, File, Text, false, false, nullptr);
        return model.FindClass(Name);
    }
    static bool IsCpp(const std::string& File) { return File.size() < 4 || File.substr(File.size() - 4) != ".pas"; }

    std::unique_ptr<TMethodDescription> Method(TClassDescription* Owner, const char* Name, uint8_t Visibility) {
        auto m = std::make_unique<TMethodDescription>(Owner, Owner->Language);
        m->Name = Name;
        m->OwnerClass = Owner;
        m->Visibility = Visibility;
        m->ResultType = Owner->Language == 1 ? "void" : "";
        m->Kind = Owner->Language == 1 ? mkFunction : mkProcedure;
        m->Parameters = std::make_unique<TParameterList>(Owner->Language);
        return m;
    }

    HostFixture host;
    TempDir dir;
    std::unique_ptr<TMVSettings> settings;
    TClasslist model;
};

TEST_F(CodeGeneratorTest, OnlyTheLanguagesOfTheModelHaveAGenerator) {
    TClassDescription cls(&model, 0);
    EXPECT_TRUE(dynamic_cast<TPascalCodeGenerator*>(MakeCodeGenerator(0, &cls, &model).get()));
    EXPECT_TRUE(dynamic_cast<TCPPCodeGenerator*>(MakeCodeGenerator(1, &cls, &model).get()));
    EXPECT_EQ(MakeCodeGenerator(2, &cls, &model), nullptr);
    EXPECT_EQ(MakeCodeGenerator(-1, &cls, &model), nullptr);
}

TEST_F(CodeGeneratorTest, ImplementationsOfOneFileGoInOrderOfPlaceWhateverTheQueue) {
    const std::string file = dir.write("Shapes.pas", kUnit);
    TClassDescription* cls = Load(file, kUnit, "TShape");
    ASSERT_TRUE(cls);
    settings->AlphabeticCodeGen = true;
    auto zeta = Method(cls, "Zeta", vsPublic);
    auto beta = Method(cls, "Beta", vsPublic);
    auto generator = MakeCodeGenerator(0, cls, &model);
    TCodeInsertObject* zetaImpl = generator->AddMethod(zeta.get(), "", "");
    TCodeInsertObject* betaImpl = generator->AddMethod(beta.get(), "", "");
    const int32_t line = generator->ExecuteCodeGeneration();
    EXPECT_TRUE(generator->Written(zetaImpl));
    EXPECT_TRUE(generator->Written(betaImpl));
    const std::string text = ide().BufferText(file);
    const size_t betaAt = text.find("procedure TShape.Beta;");
    const size_t gammaAt = text.find("procedure TShape.Gamma;");
    const size_t zetaAt = text.find("procedure TShape.Zeta;");
    ASSERT_NE(betaAt, std::string::npos);
    ASSERT_NE(zetaAt, std::string::npos);
    EXPECT_LT(betaAt, gammaAt);
    EXPECT_LT(gammaAt, zetaAt);
    EXPECT_LT(zetaAt, text.find("end."));
    // The declarations, then the implementations: two steps.
    EXPECT_EQ(UndoCount(file), 2);
    // The main object is Beta's implementation, the last one queued.
    EXPECT_EQ(line, 1 + std::count(text.begin(), text.begin() + static_cast<long>(betaAt), '\n'));
}

TEST_F(CodeGeneratorTest, EveryObjectAtTheEndOfAFileIsAppendedInQueueOrder) {
    const std::string file = dir.write("Shapes.pas", kUnit);
    TClassDescription* cls = Load(file, kUnit, "TShape");
    auto generator = MakeCodeGenerator(0, cls, &model);
    generator->AddHelpDescription(cls, "First", dlEndOfFile);
    generator->AddHelpDescription(cls, "Second", dlEndOfFile);
    generator->AddHelpDescription(cls, "Third", dlEndOfFile);
    const int32_t line = generator->ExecuteCodeGeneration();
    const std::string text = ide().BufferText(file);
    // The last block queued begins with its line break.
    ASSERT_GE(generator->ResultPos, 0);
    EXPECT_EQ(text.substr(static_cast<size_t>(generator->ResultPos), 17), "\r\n//MV_Desc_Begin");
    EXPECT_EQ(line, 1 + std::count(text.begin(), text.begin() + generator->ResultPos + 2, '\n'));
    EXPECT_GT(generator->ResultPos, static_cast<int32_t>(text.find("Second")));
    const std::string block = "\r\n//MV_Desc_Begin(TShape)\r\n{%s}\r\n//MV_Desc_End\r\n";
    std::string expected = kUnit;
    for (const char* word : {"First", "Second", "Third"}) {
        std::string b = block;
        b.replace(b.find("%s"), 2, word);
        expected += b;
    }
    EXPECT_EQ(text, expected);
    EXPECT_EQ(UndoCount(file), 1);
}

TEST_F(CodeGeneratorTest, AWriterThatCannotBeOpenedWritesNothingAndReportsNothing) {
    const std::string header = dir.write("Foo.h", kHeader);
    const std::string source = dir.write("Foo.cpp", kSource);
    TClassDescription* cls = Load(header, kHeader, "TFoo");
    ASSERT_TRUE(cls);
    auto run = Method(cls, "Run", vsProtected);
    auto generator = MakeCodeGenerator(1, cls, &model);
    TCodeInsertObject* impl = generator->AddMethod(run.get(), source, "");
    const TCodeInsertObject* decl = generator->DeclList->Items(0);
    ASSERT_TRUE(ide().OpenFile(source));
    // Someone else's writer holds the source: the second one is refused.
    TEditorWriteStream holder(source, true);
    ASSERT_TRUE(holder.Writer);
    EXPECT_EQ(generator->ExecuteCodeGeneration(), -1);
    EXPECT_TRUE(generator->Written(decl));
    EXPECT_FALSE(generator->Written(impl));
    EXPECT_EQ(generator->ResultPos, -1);
    EXPECT_EQ(generator->ResultFile, "");
    EXPECT_NE(ide().BufferText(header).find("    void Run();"), std::string::npos);
}

TEST_F(CodeGeneratorTest, WithoutTheIdeNothingIsWritten) {
    const std::string header = dir.write("Foo.h", kHeader);
    TClassDescription* cls = Load(header, kHeader, "TFoo");
    TFieldDescription field(cls, 1);
    field.Name = "FName";
    field.FieldType = "AnsiString";
    field.OwnerClass = cls;
    auto generator = MakeCodeGenerator(1, cls, &model);
    generator->AddField(&field);
    ToolServices = nullptr;
    EXPECT_EQ(generator->ExecuteCodeGeneration(), -1);
    EXPECT_EQ(generator->ParsedList, nullptr);
    EXPECT_EQ(generator->FoundClass, nullptr);
    ToolServices = ide().ToolServices();
    EXPECT_EQ(mirvane::test::ReadFileBytes(header), kHeader);
}

TEST_F(CodeGeneratorTest, AVisibilityOutsideTheCodesGoesInWithoutAHeader) {
    const std::string header = dir.write("Foo.h", kHeader);
    TClassDescription* cls = Load(header, kHeader, "TFoo");
    TFieldDescription field(cls, 1);
    field.Name = "FOdd";
    field.FieldType = "int";
    field.OwnerClass = cls;
    field.Visibility = 9;
    auto generator = MakeCodeGenerator(1, cls, &model);
    TCodeInsertObject* object = generator->AddField(&field);
    EXPECT_EQ(generator->ExecuteCodeGeneration(), 5);
    EXPECT_TRUE(generator->Written(object));
    EXPECT_EQ(ide().BufferText(header),
              "class TFoo : public TBase\r\n{\r\nprotected:\r\n    int FCount;\r\n    int FOdd;\r\n};\r\n");
}

TEST_F(CodeGeneratorTest, ADescriptionWithoutCounterpartInTheBufferIsNotWritten) {
    const std::string file = dir.write("Shapes.pas", kUnit);
    TClassDescription* cls = Load(file, kUnit, "TShape");
    ASSERT_TRUE(ide().OpenFile(file));
    // The buffer no longer declares Gamma.
    {
        TEditorWriteStream writer(file, false);
        ASSERT_TRUE(writer.CopyTo(static_cast<int32_t>(std::string(kUnit).find("Gamma;"))));
        ASSERT_TRUE(writer.Insert("Delta"));
    }
    const int stepsBefore = UndoCount(file);
    TMethodDescription* gamma = cls->Methods->FindMethod("Gamma");
    ASSERT_TRUE(gamma);
    auto generator = MakeCodeGenerator(0, cls, &model);
    TCodeInsertObject* object = generator->AddHelpDescription(gamma, "Gone", dlDeclaration);
    EXPECT_EQ(generator->ExecuteCodeGeneration(), -1);
    EXPECT_FALSE(generator->Written(object));
    EXPECT_EQ(UndoCount(file), stepsBefore);

    // Alpha is still there: its description goes on the line above it.
    TMethodDescription* alpha = cls->Methods->FindMethod("Alpha");
    auto again = MakeCodeGenerator(0, cls, &model);
    again->AddHelpDescription(alpha, "Here", dlDeclaration);
    EXPECT_EQ(again->ExecuteCodeGeneration(), 10);
    EXPECT_NE(ide().BufferText(file).find("      public\r\n//MV_Desc_Begin(TShape.Alpha)\r\n{Here}\r\n//MV_Desc_End\r\n"
                                         "        procedure Alpha;"),
              std::string::npos);
}

TEST_F(CodeGeneratorTest, TheRunWaitsForTheModelLock) {
    const std::string file = dir.write("Shapes.pas", kUnit);
    TClassDescription* cls = Load(file, kUnit, "TShape");
    TFieldDescription field(cls, 0);
    field.Name = "FColor";
    field.FieldType = "Integer";
    field.OwnerClass = cls;
    field.Visibility = vsPrivate;
    auto generator = MakeCodeGenerator(0, cls, &model);
    generator->AddField(&field);
    // A parse run on another thread holds the lock; the generation starts
    // while it does and must not write before the run lets go.
    std::atomic<bool> held{false};
    std::atomic<bool> released{false};
    std::thread run([this, &held, &released] {
        model.Lock();
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        released = true;
        model.Unlock();
    });
    while (!held) std::this_thread::yield();
    EXPECT_EQ(generator->ExecuteCodeGeneration(), 9);
    EXPECT_TRUE(released);
    run.join();
    EXPECT_NE(ide().BufferText(file).find("        FSize: Integer;\r\n        FColor: Integer;"), std::string::npos);
}

TEST_F(CodeGeneratorTest, TheResultLineCountsTextALaterWriterPutInFrontOfIt) {
    const std::string header = dir.write("Foo.h", kHeader);
    TClassDescription* cls = Load(header, kHeader, "TFoo");
    TFieldDescription field(cls, 1);
    field.Name = "FName";
    field.FieldType = "AnsiString";
    field.OwnerClass = cls;
    field.Visibility = vsProtected;
    auto generator = MakeCodeGenerator(1, cls, &model);
    // The description goes in with the implementations, after the field.
    generator->AddHelpDescription(cls, "A pen.", dlBeginOfFile);
    TCodeInsertObject* main = generator->AddField(&field);
    const int32_t line = generator->ExecuteCodeGeneration();
    EXPECT_TRUE(generator->Written(main));
    const std::string text = ide().BufferText(header);
    EXPECT_EQ(text, "//MV_Desc_Begin(TFoo)\r\n/*A pen.*/\r\n//MV_Desc_End\r\n" + std::string(kHeader).insert(
                        std::string(kHeader).find("};"), "    AnsiString FName;\r\n"));
    EXPECT_EQ(line, 8);
    EXPECT_EQ(UndoCount(header), 2);
}

TEST_F(CodeGeneratorTest, AnImplementationsDescriptionGoesToTheFileThatIncludesTheHeader) {
    const std::string header = dir.write("Foo.h", kHeader);
    const std::string sourceText = "#include \"Foo.h\"\r\n\r\nvoid TFoo::Paint()\r\n{\r\n}\r\n";
    const std::string source = dir.write("Foo.cpp", sourceText);
    const std::string headerWithPaint = "class TFoo\r\n{\r\npublic:\r\n    void Paint();\r\n};\r\n";
    dir.write("Foo.h", headerWithPaint);
    TClassDescription* cls = Load(header, headerWithPaint, "TFoo");
    model.Includes->Add(source)->Add("Foo.h");
    TMethodDescription* paint = cls->Methods->FindMethod("Paint");
    ASSERT_TRUE(paint);
    auto generator = MakeCodeGenerator(1, cls, &model);
    generator->AddHelpDescription(paint, "Paints.", dlImplementation);
    EXPECT_EQ(generator->ExecuteCodeGeneration(), 3);
    EXPECT_EQ(generator->ResultFile, source);
    EXPECT_EQ(ide().BufferText(source), "#include \"Foo.h\"\r\n\r\n//MV_Desc_Begin(TFoo.Paint)\r\n/*Paints.*/\r\n"
                                       "//MV_Desc_End\r\nvoid TFoo::Paint()\r\n{\r\n}\r\n");
    EXPECT_EQ(ide().BufferText(header), headerWithPaint);
}

}  // namespace
