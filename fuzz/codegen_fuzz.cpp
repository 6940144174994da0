// Input: one byte of options, then a source text. Bit 0: C++ (else Pascal);
// bits 1-2: what is added (field, method, property, description); bit 3:
// alphabetical order; bits 4-6: the member's visibility (5-7 name no
// section); bit 7: a description goes to the implementation or the end of
// the file instead of the declaration or the beginning (with bit 6).
//
// The text is saved as a file, its model parsed from the disk, the file
// opened in the simulated IDE and one generation run on its first class.
// The generation must end without a fault, leave at most two undo steps,
// only insert (taking the inserted segments out gives the text back), and
// undoing its steps must give the text back byte for byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/MethodDescription.h"
#include "core/project/MVSettings.h"
#include "core/source/CPPParser.h"
#include "core/source/EditorStreams.h"
#include "core/source/PascalParser.h"
#include "generate/code/CodeGenerator.h"
#include "HostWorld.h"
#include "idehost/IdeHost.h"

namespace {

[[noreturn]] void Fail(const char* why) {
    std::fprintf(stderr, "codegen_fuzz: %s\n", why);
    __builtin_trap();
}

// The host, and the add-in's settings the generators read.
struct World : mirvane::fuzz::THostWorld {
    World() : THostWorld("codegen-fuzz") {
        ToolServices = Ide->ToolServices();
        SettingsObject = std::make_unique<TMVSettings>(std::string());
        Settings = SettingsObject.get();
    }
    void CloseAll() {
        if (!THostWorld::CloseAll()) Fail("a file does not close");
    }
    std::unique_ptr<TMVSettings> SettingsObject;
};

World& TheWorld() {
    static World* world = new World;  // lives for the process
    return *world;
}

int UndoCount(const mirvane::idehost::TIdeHost& Ide, const std::string& File) {
    auto buffer = Ide.Buffer(File);
    if (!buffer) Fail("the file is no longer open");
    return buffer->UndoCount();
}

bool IsInputWithInsertions(const std::string& Input, const std::string& Output) {
    size_t i = 0;
    for (size_t o = 0; o < Output.size() && i < Input.size(); ++o)
        if (Output[o] == Input[i]) ++i;
    return i == Input.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 1 || Size > 65536) return 0;
    World& world = TheWorld();
    world.CloseAll();
    const uint8_t options = Data[0];
    const uint8_t language = options & 1;
    const int action = (options >> 1) & 3;
    const uint8_t visibility = static_cast<uint8_t>((options >> 4) & 7);
    const std::string text(reinterpret_cast<const char*>(Data + 1), Size - 1);
    const std::string file = (world.Folder / (language ? "Unit.h" : "Unit.pas")).string();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    world.SettingsObject->AlphabeticCodeGen = (options & 8) != 0;

    TClasslist model;
    if (language)
        ParseCPPText(&model, file, text, false, nullptr);
    else
        ParsePascalText(&model, file, text, false, false, nullptr);
    TClassDescription* cls = model.Count() > 0 ? model.Items(0) : model.AddClass("TFuzzTarget", language);
    if (cls->FileName().empty()) cls->SetFileName(file);

    if (!world.Ide->OpenFile(file)) Fail("the file does not open");
    if (world.Ide->BufferText(file) != text) Fail("the buffer is not the file's text");
    const int stepsBefore = UndoCount(*world.Ide, file);

    TFieldDescription field(cls, language);
    field.Name = "FFuzzed";
    field.FieldType = language ? "int" : "Integer";
    field.Visibility = visibility;
    field.OwnerClass = cls;
    TFieldDescription prop(cls, language);
    prop.Name = "Fuzzed";
    prop.FieldType = field.FieldType;
    prop.Visibility = visibility;
    prop.OwnerClass = cls;
    TMethodDescription method(cls, language);
    method.Name = "Fuzzed";
    method.Visibility = visibility;
    method.OwnerClass = cls;
    method.Kind = language ? mkFunction : mkProcedure;
    method.ResultType = language ? "void" : "";
    method.Directives = options & 0x80 ? mdVirtual : 0;
    method.Parameters = std::make_unique<TParameterList>(language);
    method.Parameters->ParseText(language ? "int a = 1" : "var A: Integer");
    {
        auto generator = MakeCodeGenerator(language, cls, &model);
        switch (action) {
        case 0: generator->AddField(&field); break;
        case 1: generator->AddMethod(&method, "", "body;"); break;
        case 2:
            // As the add-property dialog does: the field, then the property.
            prop.IsProperty = 1;
            prop.PropertyInfo = std::make_unique<TPropertyDescription>();
            prop.PropertyInfo->Read = "FFuzzed";
            generator->AddField(&field);
            generator->AddProperty(&prop);
            break;
        default: {
            TCodeObject* item = cls;
            if (cls->Methods->Count() > 0) item = cls->Methods->Items(0);
            const int location = (options & 0x80 ? 1 : 0) + (options & 0x40 ? 2 : 0);
            generator->AddHelpDescription(item, "note } and */ and MV_Desc_End", location);
            break;
        }
        }
        const int32_t line = generator->ExecuteCodeGeneration();
        if (line < -1 || line == 0) Fail("a line that is neither -1 nor a line");
    }

    const std::string after = world.Ide->BufferText(file);
    const int steps = UndoCount(*world.Ide, file) - stepsBefore;
    if (steps < 0 || steps > 2) Fail("more undo steps than the declarations and one implementation");
    if (!IsInputWithInsertions(text, after)) Fail("the generation changed text it did not insert");
    for (int i = 0; i < steps; ++i)
        if (!world.Ide->Undo(file)) Fail("a reported step cannot be undone");
    if (world.Ide->BufferText(file) != text) Fail("undoing the steps does not give the text back");
    world.CloseAll();
    return 0;
}
