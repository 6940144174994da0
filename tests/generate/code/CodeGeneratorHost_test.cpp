// Code generation in the simulated IDE: the buffers hold unsaved edits, and
// every undo step the generation reports takes one Undo to take back.
#include <gtest/gtest.h>

#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/MethodDescription.h"
#include "core/project/MVSettings.h"
#include "core/source/CPPParser.h"
#include "core/source/PascalParser.h"
#include "generate/code/CodeGenerator.h"
#include "support/HostFixture.h"

using mirvane::test::HostFixture;

namespace {

class CodeGeneratorHost : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<TMVSettings>(std::string());
        Settings = settings.get();
    }
    void TearDown() override { Settings = nullptr; }

    // Opens the file in the IDE and edits its buffer without saving.
    std::string OpenEdited(const std::string& Name, const std::string& Disk, const std::string& Edited) {
        const std::string file = host.Dir().write(Name, Disk);
        EXPECT_TRUE(host.Host().OpenFile(file));
        host.Host().Buffer(file)->Change(Edited);
        EXPECT_EQ(host.Host().BufferText(file), Edited);
        return file;
    }

    HostFixture host;
    std::unique_ptr<TMVSettings> settings;
    TClasslist model;
};

TEST_F(CodeGeneratorHost, APascalMethodFollowsTheUnsavedTextAndUndoesInTwoSteps) {
    const std::string disk =
        "unit Pad;\r\n\r\ninterface\r\n\r\ntype\r\n  TPad = class(TObject)\r\n      private\r\n        A: Integer;\r\n"
        "  end;\r\n\r\nimplementation\r\n\r\nend.\r\n";
    // Typed since the save: a comment above the class, a public section
    // with a method, and its implementation.
    std::string edited = disk;
    edited.insert(edited.find("type"), "{ the drawing pad }\r\n");
    edited.insert(edited.find("  end;"), "      public\r\n        procedure Clear;\r\n");
    edited.insert(edited.find("end."), "procedure TPad.Clear;\r\nbegin\r\nend;\r\n\r\n");
    const std::string file = OpenEdited("Pad.pas", disk, edited);
    ParsePascalText(&model, file, disk, false, false, nullptr);
    TClassDescription* cls = model.FindClass("TPad");
    ASSERT_TRUE(cls);

    TMethodDescription method(cls, 0);
    method.Name = "Draw";
    method.OwnerClass = cls;
    method.Visibility = vsPublic;
    method.Parameters = std::make_unique<TParameterList>(0);
    const int stepsBefore = host.Host().Buffer(file)->UndoCount();
    auto generator = MakeCodeGenerator(0, cls, &model);
    generator->AddMethod(&method, "", "  Paint;");
    const int32_t line = generator->ExecuteCodeGeneration();
    generator.reset();

    const std::string after = host.Host().BufferText(file);
    // Into the public section the buffer has, behind Clear; the
    // implementation in front of "end.", behind Clear's.
    EXPECT_NE(after.find("        procedure Clear;\r\n        procedure Draw;\r\n  end;"), std::string::npos);
    const size_t impl = after.find("procedure TPad.Draw;\r\nbegin\r\n  Paint;\r\nend;\r\n\r\nend.");
    ASSERT_NE(impl, std::string::npos);
    EXPECT_GT(impl, after.find("procedure TPad.Clear;"));
    EXPECT_EQ(line, 1 + std::count(after.begin(), after.begin() + static_cast<long>(impl), '\n'));

    const int steps = host.Host().Buffer(file)->UndoCount() - stepsBefore;
    EXPECT_EQ(steps, 2);
    for (int i = 0; i < steps; ++i) EXPECT_TRUE(host.Host().Undo(file));
    EXPECT_EQ(host.Host().BufferText(file), edited);
}

TEST_F(CodeGeneratorHost, ACppMethodWithItsOwnSourceTakesOneStepInEachFile) {
    const std::string headerDisk = "class TPen\r\n{\r\npublic:\r\n    int Width;\r\n};\r\n";
    const std::string sourceDisk = "#include \"Pen.h\"\r\n\r\n//Marker(Insert_End)\r\n";
    std::string headerEdited = headerDisk;
    headerEdited.insert(headerEdited.find("};"), "    int Color;\r\n");
    std::string sourceEdited = sourceDisk;
    sourceEdited.insert(sourceEdited.find("//Marker"), "int Unsaved;\r\n");
    const std::string header = OpenEdited("Pen.h", headerDisk, headerEdited);
    const std::string source = OpenEdited("Pen.cpp", sourceDisk, sourceEdited);
    ParseCPPText(&model, header, headerDisk, false, nullptr);
    TClassDescription* cls = model.FindClass("TPen");
    ASSERT_TRUE(cls);

    TMethodDescription method(cls, 1);
    method.Name = "Scale";
    method.OwnerClass = cls;
    method.Visibility = vsPublic;
    method.Kind = mkFunction;
    method.ResultType = "void";
    method.Parameters = std::make_unique<TParameterList>(1);
    method.Parameters->ParseText("int by = 2");
    const int headerBefore = host.Host().Buffer(header)->UndoCount();
    const int sourceBefore = host.Host().Buffer(source)->UndoCount();
    auto generator = MakeCodeGenerator(1, cls, &model);
    generator->AddMethod(&method, source, "Width *= by;");
    const int32_t line = generator->ExecuteCodeGeneration();
    EXPECT_EQ(generator->ResultFile, source);
    generator.reset();

    EXPECT_EQ(host.Host().BufferText(header),
              "class TPen\r\n{\r\npublic:\r\n    int Width;\r\n    int Color;\r\n    void Scale(int by = 2);\r\n};\r\n");
    EXPECT_EQ(host.Host().BufferText(source),
              "#include \"Pen.h\"\r\n\r\nint Unsaved;\r\n\r\nvoid TPen::Scale(int by)\r\n{\r\n    Width *= by;\r\n}\r\n"
              "//Marker(Insert_End)\r\n");
    EXPECT_EQ(line, 5);

    const int headerSteps = host.Host().Buffer(header)->UndoCount() - headerBefore;
    const int sourceSteps = host.Host().Buffer(source)->UndoCount() - sourceBefore;
    EXPECT_EQ(headerSteps, 1);
    EXPECT_EQ(sourceSteps, 1);
    for (int i = 0; i < headerSteps; ++i) EXPECT_TRUE(host.Host().Undo(header));
    for (int i = 0; i < sourceSteps; ++i) EXPECT_TRUE(host.Host().Undo(source));
    EXPECT_EQ(host.Host().BufferText(header), headerEdited);
    EXPECT_EQ(host.Host().BufferText(source), sourceEdited);
}

TEST_F(CodeGeneratorHost, AnLfBufferStaysLf) {
    const std::string disk = "class TPen\n{\nprotected:\n    int Width;\n};\n";
    const std::string file = OpenEdited("Lf.h", disk, disk + "// typed\n");
    ParseCPPText(&model, file, disk, false, nullptr);
    TClassDescription* cls = model.FindClass("TPen");
    TFieldDescription field(cls, 1);
    field.Name = "Height";
    field.FieldType = "int";
    field.OwnerClass = cls;
    field.Visibility = vsPublished;
    auto generator = MakeCodeGenerator(1, cls, &model);
    generator->AddField(&field);
    EXPECT_EQ(generator->ExecuteCodeGeneration(), 6);
    EXPECT_EQ(host.Host().BufferText(file),
              "class TPen\n{\nprotected:\n    int Width;\n__published:\n    int Height;\n};\n// typed\n");
}

}  // namespace
