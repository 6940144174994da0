#include "core/model/ClassInfoFile.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "core/model/ClassList.h"
#include "core/model/DomainList.h"
#include "core/model/FilesList.h"
#include "core/model/IncludeFilesList.h"
#include "support/TempDir.h"

namespace {

using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;

const char kVersion0[] =
    "The class information is not a valid version and cannot be read!\r\n\r\n"
    "Note: This error occurs when Mirvane tries to read a class information file saved with a previous version "
    "of Mirvane.";
const char kVersion1[] =
    "The class information is not a valid version and cannot be read!\r\n\r\n"
    "Mirvane could restore the file information from this file, you can recreate the class information by "
    "updating (reparsing) the files.";
const char kVersion2[] =
    "The class information is not a valid version and cannot be read!\r\n\r\n"
    "Mirvane could restore the file and domain information from this file, you can recreate the class "
    "information by updating (reparsing) the files.";
const char kEndOfFile[] = "The class information is invalid and cannot be read! Unexpected end of file.";

// ---------------------------------------------------------------------------
// Byte helpers

std::string Bytes(TMemoryStream& s) { return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size())); }

std::string Save(TClasslist& classes, TFilesList& files) {
    TMemoryStream s;
    SaveClassInfoStream(&s, &classes, &files);
    return Bytes(s);
}

void Load(const std::string& bytes, TClasslist& classes, TFilesList& files) {
    TMemoryStream s;
    if (!bytes.empty()) s.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    s.SetPosition(0);
    LoadClassInfoStream(&s, &classes, &files);
}

// Little-endian values and counted strings, as the format writes them.
struct Writer {
    std::string Out;
    Writer& Byte(uint8_t v) {
        Out += static_cast<char>(v);
        return *this;
    }
    Writer& Word(uint16_t v) { return Byte(v & 0xFF).Byte(v >> 8); }
    Writer& Int(int32_t v) {
        auto u = static_cast<uint32_t>(v);
        return Byte(u & 0xFF).Byte((u >> 8) & 0xFF).Byte((u >> 16) & 0xFF).Byte(u >> 24);
    }
    Writer& DWord(uint32_t v) { return Int(static_cast<int32_t>(v)); }
    Writer& Str(const std::string& s) {
        Int(static_cast<int32_t>(s.size()));
        Out += s;
        return *this;
    }
    Writer& Named(const std::string& name, uint8_t language) { return Str(name).Byte(language); }
    Writer& Code(const std::string& name, uint8_t language, int32_t sl, int32_t el, int32_t sp, int32_t ep) {
        return Named(name, language).Int(sl).Int(el).Int(sp).Int(ep);
    }
};

// ---------------------------------------------------------------------------
// A model with both languages, nested classes, overloads, properties,
// domains, routines and include lists.

void BuildModel(TClasslist& model, TFilesList& files) {
    TFileDescription* f = files.AddFile("C:\\proj\\src\\Unit1.cpp");
    f->Reserved1 = 7;
    f->Reserved2 = 0xBEEF;
    files.AddFile("C:\\proj\\src\\Unit1.h");
    files.AddFile("C:\\ext\\base.pas");
    model.Description = "external classes";

    TParameterList ints(1);
    ints.ParseText("int a, const char* b = 0");
    TParameterList one(1);
    one.ParseText("double x");

    TClassDescription* form = model.AddClass("TForm1", 1);
    form->SetFileName("C:\\proj\\src\\Unit1.h");
    form->SetPositions(100, 5, 900, 40);
    form->Ancestors->Add(vsPublic, "TForm");
    form->Ancestors->Add(vsPrivate, "IMixin");
    TMethodDescription* m1 = form->Methods->AddMethod("Calc", &ints, mkFunction, vsPublished, "int");
    m1->Directives = mdVirtual | mdFastcall | mdConst;
    m1->SetPositions(120, 7, 160, 7);
    form->Methods->AddMethod("Calc", &one, mkFunction, vsPrivate, "double");  // an overload
    form->Methods->AddMethod("TForm1", nullptr, mkConstructor, vsPublic, "");
    TFieldDescription* buf = form->Fields->AddField("Buffer", 1, vsProtected, "char");
    buf->Suffix = "[10]";
    TFieldDescription* prop = form->Fields->AddField("Count", 1, vsPublished, "int");
    prop->IsProperty = 1;
    prop->PropertyInfo = std::make_unique<TPropertyDescription>();
    prop->PropertyInfo->Params = "int i";
    prop->PropertyInfo->Index = "3";
    prop->PropertyInfo->Read = "GetCount";
    prop->PropertyInfo->Write = "SetCount";
    prop->PropertyInfo->Stored = "false";
    prop->PropertyInfo->Default = "0";
    TClassDescription* inner = form->GetNestedClasses()->AddClass("Inner", 1);
    inner->Kind = ckStruct;
    inner->Fields->AddField("x", 1, vsPublic, "int ");
    TClassDescription* deeper = inner->GetNestedClasses()->AddClass("Deeper", 1);
    deeper->Kind = ckTemplate;
    deeper->TemplateArgs = "class T";
    deeper->GetNestedClasses();  // an empty nested list: flag 1, count 0

    TClassDescription* base = model.AddClass("TBase", 0);
    base->SetFileName("C:\\ext\\base.pas");
    TMethodDescription* run = base->Methods->AddMethod("Run", nullptr, mkProcedure, vsProtected, "");
    run->Parameters->ParseText("var a, b: Integer; const s: string = ''");
    run->Directives = mdVirtual | mdOverload | mdMessage;
    run->MessageName = "WM_PAINT";
    base->Methods->AddMethod("Destroy", nullptr, mkDestructor, vsPublic, "")->Directives = mdOverride;
    base->Fields->AddPascalFields("FA, FB: Integer", vsPrivate, 10, 2, 30, 2, 0);

    TClassDescription* intf = model.AddClass("IMixin", 0);
    intf->Kind = ckInterface;
    intf->Guid = "{00000000-0000-0000-C000-000000000046}";

    TDomain* core = model.Domains->AddDomain("Core");
    core->AddClass(form);
    core->AddMemberName("TNotInTheModel");
    model.Domains->AddDomain("Base")->AddClass(base);

    TProcDescription* r1 = model.Routines->AddRoutine("Helper", &ints, mkFunction, vsPublic, "int");
    r1->SetFileName("C:\\proj\\src\\Unit1.cpp");
    TProcDescription* r2 = model.Routines->AddRoutine("Helper", &one, mkFunction, vsPublic, "void");
    r2->SetFileName("C:\\proj\\src\\Unit1.cpp");
    auto pascal = std::make_unique<TProcDescription>(0);
    pascal->Name = "Register";
    pascal->SetFileName("C:\\ext\\base.pas");
    model.Routines->Add(std::move(pascal));

    model.Includes->Add("C:\\proj\\src\\Unit1.cpp")->Add("C:\\proj\\src\\Unit1.h");
    model.Includes->Items(0)->Add("C:\\bcb\\include\\vcl.h");
    model.Includes->Add("C:\\ext\\base.pas");  // a unit without entries
}

// ---------------------------------------------------------------------------
// Equality of every stored field

void ExpectSameCode(const TCodeObject* a, const TCodeObject* b) {
    EXPECT_EQ(a->Name, b->Name);
    EXPECT_EQ(a->Language, b->Language) << a->Name;
    EXPECT_EQ(a->StartLine, b->StartLine) << a->Name;
    EXPECT_EQ(a->EndLine, b->EndLine) << a->Name;
    EXPECT_EQ(a->StartPos, b->StartPos) << a->Name;
    EXPECT_EQ(a->EndPos, b->EndPos) << a->Name;
}

void ExpectSameMethod(const TMethodDescription* a, const TMethodDescription* b) {
    ExpectSameCode(a, b);
    EXPECT_EQ(a->Kind, b->Kind) << a->Name;
    EXPECT_EQ(a->Visibility, b->Visibility) << a->Name;
    EXPECT_EQ(a->Directives, b->Directives) << a->Name;
    EXPECT_EQ(a->ResultType, b->ResultType) << a->Name;
    EXPECT_EQ(a->MessageName, b->MessageName) << a->Name;
    ASSERT_EQ(a->Parameters->Count(), b->Parameters->Count()) << a->Name;
    for (int i = 0; i < a->Parameters->Count(); ++i) {
        const TParameter* p = a->Parameters->Items(i);
        const TParameter* q = b->Parameters->Items(i);
        EXPECT_EQ(p->Name, q->Name);
        EXPECT_EQ(p->Modifier, q->Modifier);
        EXPECT_EQ(p->ParamType, q->ParamType);
        EXPECT_EQ(p->DefaultValue, q->DefaultValue);
    }
}

void ExpectSameClasses(TCommonClassList* a, TCommonClassList* b);

void ExpectSameClass(TClassDescription* a, TClassDescription* b) {
    ExpectSameCode(a, b);
    ASSERT_EQ(a->Ancestors->Count(), b->Ancestors->Count()) << a->Name;
    for (int i = 0; i < a->Ancestors->Count(); ++i) {
        EXPECT_EQ(a->Ancestors->Items(i)->Visibility, b->Ancestors->Items(i)->Visibility);
        EXPECT_EQ(a->Ancestors->Items(i)->Name, b->Ancestors->Items(i)->Name);
    }
    EXPECT_EQ(a->FileName(), b->FileName());
    EXPECT_EQ(a->Kind, b->Kind);
    EXPECT_EQ(a->TemplateArgs, b->TemplateArgs);
    EXPECT_EQ(a->Guid, b->Guid);
    ASSERT_EQ(a->Methods->Count(), b->Methods->Count()) << a->Name;
    for (int i = 0; i < a->Methods->Count(); ++i) {
        ExpectSameMethod(a->Methods->Items(i), b->Methods->Items(i));
        EXPECT_EQ(b->Methods->Items(i)->OwnerClass, b);
        EXPECT_EQ(b->Methods->Items(i)->Valid, 1);
    }
    ASSERT_EQ(a->Fields->Count(), b->Fields->Count()) << a->Name;
    for (int i = 0; i < a->Fields->Count(); ++i) {
        const TFieldDescription* f = a->Fields->Items(i);
        const TFieldDescription* g = b->Fields->Items(i);
        ExpectSameCode(f, g);
        EXPECT_EQ(f->Visibility, g->Visibility);
        EXPECT_EQ(f->IsProperty, g->IsProperty);
        EXPECT_EQ(f->Suffix, g->Suffix);
        EXPECT_EQ(f->FieldType, g->FieldType);
        EXPECT_EQ(g->OwnerClass, b);
        ASSERT_EQ(f->PropertyInfo != nullptr, g->PropertyInfo != nullptr) << f->Name;
        if (f->PropertyInfo) {
            EXPECT_EQ(f->PropertyInfo->Params, g->PropertyInfo->Params);
            EXPECT_EQ(f->PropertyInfo->Index, g->PropertyInfo->Index);
            EXPECT_EQ(f->PropertyInfo->Read, g->PropertyInfo->Read);
            EXPECT_EQ(f->PropertyInfo->Write, g->PropertyInfo->Write);
            EXPECT_EQ(f->PropertyInfo->Stored, g->PropertyInfo->Stored);
            EXPECT_EQ(f->PropertyInfo->Default, g->PropertyInfo->Default);
        }
    }
    EXPECT_EQ(b->Valid, 1);
    ASSERT_EQ(a->HasNestedClasses(), b->HasNestedClasses()) << a->Name;
    if (a->HasNestedClasses()) ExpectSameClasses(a->GetNestedClasses(), b->GetNestedClasses());
}

void ExpectSameClasses(TCommonClassList* a, TCommonClassList* b) {
    ASSERT_EQ(a->Count(), b->Count());
    for (int i = 0; i < a->Count(); ++i) {
        ExpectSameClass(a->Items(i), b->Items(i));
        EXPECT_EQ(b->Items(i)->OwnerList, b);
    }
}

void ExpectSameModel(TClasslist& a, TFilesList& fa, TClasslist& b, TFilesList& fb) {
    ASSERT_EQ(fa.Count(), fb.Count());
    for (int i = 0; i < fa.Count(); ++i) {
        EXPECT_EQ(fa.Items(i)->Name, fb.Items(i)->Name);
        EXPECT_EQ(fa.Items(i)->Language, fb.Items(i)->Language);
        EXPECT_EQ(fa.Items(i)->Path, fb.Items(i)->Path);
        EXPECT_EQ(fa.Items(i)->Reserved1, fb.Items(i)->Reserved1);
        EXPECT_EQ(fa.Items(i)->Reserved2, fb.Items(i)->Reserved2);
        EXPECT_EQ(fb.Items(i)->Mark, 1);
    }
    ASSERT_EQ(a.Domains->Count(), b.Domains->Count());
    for (int i = 0; i < a.Domains->Count(); ++i) {
        TDomain* d = a.Domains->Items(i);
        TDomain* e = b.Domains->Items(i);
        EXPECT_EQ(d->Name, e->Name);
        EXPECT_EQ(d->Language, e->Language);
        ASSERT_EQ(d->MemberNameCount(), e->MemberNameCount());
        for (int k = 0; k < d->MemberNameCount(); ++k) EXPECT_EQ(d->MemberName(k), e->MemberName(k));
    }
    EXPECT_EQ(a.Description, b.Description);
    ExpectSameClasses(&a, &b);
    ASSERT_EQ(a.Routines->Count(), b.Routines->Count());
    for (int i = 0; i < a.Routines->Count(); ++i) {
        ExpectSameMethod(a.Routines->Items(i), b.Routines->Items(i));
        EXPECT_EQ(a.Routines->Items(i)->FileName(), b.Routines->Items(i)->FileName());
        EXPECT_EQ(b.Routines->Items(i)->RoutineList, b.Routines.get());
    }
    ASSERT_EQ(a.Includes->Count(), b.Includes->Count());
    for (int i = 0; i < a.Includes->Count(); ++i) {
        TIncludeUnit* u = a.Includes->Items(i);
        TIncludeUnit* v = b.Includes->Items(i);
        EXPECT_EQ(u->FileName, v->FileName);
        ASSERT_EQ(u->Count(), v->Count());
        for (int k = 0; k < u->Count(); ++k) EXPECT_EQ(u->Get(k), v->Get(k));
    }
}

// What a failed load raises; fails the test when nothing does.
EClassInfoFileError LoadError(const std::string& bytes, TClasslist& classes, TFilesList& files) {
    try {
        Load(bytes, classes, files);
    } catch (const EClassInfoFileError& e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return EClassInfoFileError("", 255);
}

// ---------------------------------------------------------------------------

TEST(ClassInfoFile, HeaderTextIsFixed) {
    const std::string& header = mirvane::model::ClassInfoHeaderText();
    EXPECT_EQ(header.size(), 36u + 57u + 2u);
    EXPECT_EQ(header.substr(0, 36), "Mirvane Pro Class Information File, ");
    EXPECT_EQ(header.substr(header.size() - 2), "\r\n");
    EXPECT_EQ(header.find_first_of("\r\n"), header.size() - 2);
}

TEST(ClassInfoFile, EmptyModelIsHeaderMagicAndEmptySections) {
    TClasslist model;
    TFilesList files;
    Writer w;
    w.Out = mirvane::model::ClassInfoHeaderText();
    w.DWord(0xF0F1F2F4).Int(0).DWord(0xF0F1F2F3).Int(0).DWord(0xF0F1F2F4).Str("").Int(0).Int(0).Int(0);
    EXPECT_EQ(Save(model, files), w.Out);
}

TEST(ClassInfoFile, RecordsAreWrittenInTheirFieldOrder) {
    TClasslist model;
    TFilesList files;
    TFileDescription* file = files.AddFile("C:\\a\\x.h");
    file->Reserved1 = 2;
    file->Reserved2 = 3;
    TClassDescription* c = model.AddClass("C", 1);
    c->SetPositions(30, 3, 40, 4);  // offsets first, then lines
    c->Ancestors->Add(2, "B");
    c->SetFileName("C:\\a\\x.h");
    TParameterList params(1);
    params.ParseText("int i = 1");
    TMethodDescription* m = c->Methods->AddMethod("M", &params, mkFunction, vsPrivate, "int");
    m->Directives = 0x4801;
    m->MessageName = "WM_X";
    TFieldDescription* f = c->Fields->AddField("F", 1, vsProtected, "char");
    f->Suffix = "[4]";
    TFieldDescription* p = c->Fields->AddField("P", 1, vsPublished, "int");
    p->IsProperty = 1;
    p->PropertyInfo = std::make_unique<TPropertyDescription>();
    p->PropertyInfo->Read = "R";
    c->GetNestedClasses()->AddClass("N", 1)->Kind = ckStruct;
    model.Domains->AddDomain("D")->AddMemberName("C");
    model.Routines->AddRoutine("G", nullptr, mkProcedure, vsPublic, "void")->SetFileName("C:\\a\\x.cpp");
    model.Includes->Add("C:\\a\\x.cpp")->Add("C:\\a\\x.h");

    Writer w;
    w.Out = mirvane::model::ClassInfoHeaderText();
    w.DWord(0xF0F1F2F4);
    w.Int(1).Named("x.h", 0).Str("C:\\a\\").Int(2).Word(3);
    w.DWord(0xF0F1F2F3).Int(1).Str("D").Named("D", 0).Int(1).Str("C");
    w.DWord(0xF0F1F2F4).Str("");
    w.Int(1).Byte(1).Code("C", 1, 3, 4, 30, 40);
    w.Int(1).Byte(2).Str("B");
    w.Str("C:\\a\\x.h").Byte(ckClass).Str("").Str("");
    w.Int(1).Code("M", 1, -1, -1, -1, -1).Byte(mkFunction).Byte(vsPrivate).Word(0x4801).Str("int").Str("WM_X");
    w.Int(1).Str("i").Str("").Str("int").Str("1");
    w.Int(2);
    w.Code("F", 1, -1, -1, -1, -1).Byte(vsProtected).Byte(0).Str("[4]").Str("char");
    w.Code("P", 1, -1, -1, -1, -1).Byte(vsPublished).Byte(1);
    w.Str("").Str("").Str("R").Str("").Str("").Str("").Str("").Str("int");
    w.Byte(1).Int(1).Byte(1).Code("N", 1, -1, -1, -1, -1).Int(0).Str("").Byte(ckStruct).Str("").Str("");
    w.Int(0).Int(0).Byte(0);
    w.Int(1).Byte(1).Code("G", 1, -1, -1, -1, -1).Byte(mkProcedure).Byte(vsPublic).Word(0).Str("void").Str("");
    w.Int(0).Str("C:\\a\\x.cpp");
    w.Int(1).Str("C:\\a\\x.cpp").Int(1).Str("C:\\a\\x.h");
    EXPECT_EQ(Save(model, files), w.Out);

    // And read back from exactly those bytes.
    TClasslist loaded;
    TFilesList loadedFiles;
    Load(w.Out, loaded, loadedFiles);
    ExpectSameModel(model, files, loaded, loadedFiles);
    EXPECT_EQ(loaded.FindClass("C")->Domain, loaded.Domains->Items(0));
}

TEST(ClassInfoFile, RoundTripGivesTheSameBytesAndFields) {
    TClasslist model;
    TFilesList files;
    BuildModel(model, files);
    const std::string first = Save(model, files);

    TClasslist loaded;
    TFilesList loadedFiles;
    Load(first, loaded, loadedFiles);
    EXPECT_EQ(Save(loaded, loadedFiles), first);
    ExpectSameModel(model, files, loaded, loadedFiles);

    // Links follow from the records: domains hold the classes they name.
    TClassDescription* form = loaded.FindClass("TForm1");
    ASSERT_NE(form, nullptr);
    TDomain* core = loaded.Domains->FindDomain("Core");
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(form->Domain, core);
    EXPECT_EQ(core->Count(), 1);  // "TNotInTheModel" stays a name
    int index;
    EXPECT_TRUE(core->FindName("TNotInTheModel", index));
    EXPECT_EQ(loaded.FindClass("TBase")->Domain, loaded.Domains->FindDomain("Base"));
    EXPECT_EQ(form->GetNestedClasses()->FindClass("Inner")->GetNestedClasses()->FindClass("Deeper")->GetScopedName(),
              "TForm1::Inner::Deeper");
    EXPECT_TRUE(form->Methods->IsOverloadedName("Calc"));
    EXPECT_EQ(loaded.Routines->Count(), 3);
}

TEST(ClassInfoFile, StoredFixtureStillLoads) {
    // A file written by this format once; the format must keep reading it
    // and write it the same way.
    TClasslist model;
    TFilesList files;
    BuildModel(model, files);
    const std::string fixture = mirvane::test::FixturePath("cinfo/model.cinfo");
    if (std::getenv("MIRVANE_UPDATE_FIXTURES")) SaveClassInfoFile(fixture, &model, &files);
    const std::string bytes = ReadFileBytes(fixture);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(Save(model, files), bytes);
    TClasslist loaded;
    TFilesList loadedFiles;
    LoadClassInfoFile(fixture, &loaded, &loadedFiles);
    ExpectSameModel(model, files, loaded, loadedFiles);
}

TEST(ClassInfoFile, BytesAfterTheLastIncludeUnitAreIgnored) {
    TClasslist model;
    TFilesList files;
    BuildModel(model, files);
    const std::string bytes = Save(model, files);
    TClasslist loaded;
    TFilesList loadedFiles;
    Load(bytes + "trailing garbage\xF0\xF1", loaded, loadedFiles);
    EXPECT_EQ(Save(loaded, loadedFiles), bytes);
}

TEST(ClassInfoFile, ALoadEndsRightBehindTheIncludeUnits) {
    // Each record reader hands the position on to the lists and classes
    // nested in its record: a load that lost it would stop anywhere else.
    TClasslist model;
    TFilesList files;
    BuildModel(model, files);
    const std::string bytes = Save(model, files);
    const std::string stream = bytes + "tail";
    TMemoryStream memory;
    memory.Write(stream.data(), static_cast<int32_t>(stream.size()));
    TStringStream text(stream);
    for (TStream* in : {static_cast<TStream*>(&memory), static_cast<TStream*>(&text)}) {
        in->Seek(0, soFromBeginning);
        TClasslist loaded;
        TFilesList loadedFiles;
        LoadClassInfoStream(in, &loaded, &loadedFiles);
        EXPECT_EQ(in->Position(), static_cast<int64_t>(bytes.size()));
        ExpectSameModel(model, files, loaded, loadedFiles);
    }
}

TEST(ClassInfoFile, AStreamNotInMemoryReadsTheSame) {
    // Memory streams are read in place; any other stream goes through its
    // own reads and must give the same model and the same errors.
    TClasslist model;
    TFilesList files;
    BuildModel(model, files);
    const std::string bytes = Save(model, files);
    {
        TStringStream in(bytes);
        TClasslist loaded;
        TFilesList loadedFiles;
        LoadClassInfoStream(&in, &loaded, &loadedFiles);
        EXPECT_EQ(Save(loaded, loadedFiles), bytes);
        ExpectSameModel(model, files, loaded, loadedFiles);
    }
    const size_t header = mirvane::model::ClassInfoHeaderText().size();
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TStringStream in(bytes.substr(0, cut));
        TClasslist classes;
        TFilesList list;
        try {
            LoadClassInfoStream(&in, &classes, &list);
            ADD_FAILURE() << "no error at " << cut;
        } catch (const EClassInfoFileError& e) {
            EXPECT_EQ(e.Kind, 0) << cut;
            EXPECT_EQ(e.Message(), cut < header + 4 ? kVersion0 : kEndOfFile) << cut;
        }
    }
}

// One record read on its own, in place from memory and through the stream.
void LoadRecord(TRepObject& Object, const std::string& Bytes, bool InPlace) {
    TMemoryStream s;
    s.Write(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    s.SetPosition(0);
    std::optional<mirvane::model::TMemoryReader> reader;
    if (InPlace) reader.emplace(&s);
    Object.LoadFromStream(&s);
}

TEST(ClassInfoRecords, ACutNamedPartLeavesTheObjectAsItWas) {
    Writer w;
    w.Str("Unit2.pas");  // the language byte is missing
    for (bool inPlace : {false, true}) {
        TFileDescription f;
        f.Name = "Unit1.pas";
        f.Language = 1;
        EXPECT_THROW(LoadRecord(f, w.Out, inPlace), EClassInfoFileError);
        EXPECT_EQ(f.Name, "Unit1.pas") << inPlace;
        EXPECT_EQ(f.Language, 1) << inPlace;
        // Whole, it takes both.
        Writer whole;
        whole.Named("Unit2.pas", 0).Str("C:\\src\\").Int(4).Word(9);
        LoadRecord(f, whole.Out, inPlace);
        EXPECT_EQ(f.Name, "Unit2.pas");
        EXPECT_EQ(f.Language, 0);
        EXPECT_EQ(f.Path, "C:\\src\\");
        EXPECT_EQ(f.Reserved1, 4);
        EXPECT_EQ(f.Reserved2, 9);
    }
}

// A method record without parameters, its start line telling it apart.
Writer& Method(Writer& w, const std::string& name, int32_t line) {
    return w.Code(name, 0, line, line, -1, -1).Byte(mkProcedure).Byte(vsPublic).Word(0).Str("").Str("").Int(0);
}

std::vector<std::string> NamesAndLines(const TMethodDescriptionList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.Items(i)->Name + "@" + std::to_string(list.Items(i)->StartLine));
    return out;
}

TEST(ClassInfoRecords, MembersGoInNameOrderAndOverloadsInFileOrder) {
    // A file need not hold them sorted; Pascal names match in any case.
    Writer w;
    w.Int(5);
    Method(Method(Method(Method(Method(w, "Run", 1), "Apply", 2), "Run", 3), "run", 4), "Apply", 5);
    const std::vector<std::string> expected = {"Apply@2", "Apply@5", "Run@1", "Run@3", "run@4"};
    for (bool inPlace : {false, true}) {
        TMethodDescriptionList list(nullptr, 0);
        LoadRecord(list, w.Out, inPlace);
        EXPECT_EQ(NamesAndLines(list), expected) << inPlace;
    }
}

TEST(ClassInfoRecords, MembersMostlyInOrderStillGoInNameOrder) {
    // The members of a saved file come sorted; each that does not (names
    // that share their first eight letters, marks the quick order cannot
    // weigh, a later name before an earlier one) still finds its place.
    const std::vector<std::vector<std::string>> orders = {
        {"Alpha", "Beta", "Gamma", "Delta"},
        {"TCustomFormB", "TCustomFormA", "TCustomForm", "tcustomforma"},
        {"a-b", "ab", "a", "don't", "do", "Don"},
        {"Zed", "\xC9t\xE9", "Eta", "Abc", "Abc", "abd"},
        {"Run", "Run", "Apply", "Zulu", "Apply"},
    };
    for (const auto& names : orders) {
        Writer w;
        w.Int(static_cast<int32_t>(names.size()));
        for (size_t i = 0; i < names.size(); ++i) Method(w, names[i], static_cast<int32_t>(i + 1));
        std::vector<std::pair<std::string, int>> sorted;
        for (size_t i = 0; i < names.size(); ++i) sorted.emplace_back(names[i], static_cast<int>(i + 1));
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return AnsiCompareText(a.first, b.first) < 0; });
        std::vector<std::string> expected;
        for (const auto& [name, line] : sorted) expected.push_back(name + "@" + std::to_string(line));
        for (bool inPlace : {false, true}) {
            TMethodDescriptionList list(nullptr, 0);
            LoadRecord(list, w.Out, inPlace);
            EXPECT_EQ(NamesAndLines(list), expected) << names.front() << " " << inPlace;
        }
    }
}

TEST(ClassInfoRecords, AListThatRefusesDuplicatesKeepsTheFirstOfAName) {
    // A routine list made shared and owning again takes no second routine
    // of a name; the one it drops is freed.
    Writer w;
    w.Int(4);
    for (auto [name, line] : {std::pair<const char*, int32_t>{"A", 1}, {"A", 2}, {"B", 3}, {"A", 4}}) {
        w.Byte(0);
        Method(w, name, line).Str("C:\\u.pas");
    }
    for (bool inPlace : {false, true}) {
        TClasslist model;
        model.Routines->SetShared(true);
        model.Routines->SetShared(false);
        LoadRecord(*model.Routines, w.Out, inPlace);
        EXPECT_EQ(NamesAndLines(*model.Routines), (std::vector<std::string>{"A@1", "B@3"})) << inPlace;
        EXPECT_EQ(model.Routines->Items(0)->FileName(), "C:\\u.pas");
        EXPECT_EQ(model.Routines->Items(0)->RoutineList, model.Routines.get());
    }
}

// ---------------------------------------------------------------------------
// Errors and what the lists hold then

class Damaged : public ::testing::Test {
protected:
    void SetUp() override {
        BuildModel(model, files);
        bytes = Save(model, files);
        header = mirvane::model::ClassInfoHeaderText().size();
        // Offsets of the markers: files section, then the domain marker.
        TMemoryStream s;
        const std::string& h = mirvane::model::ClassInfoHeaderText();
        s.WriteBuffer(h.data(), static_cast<int32_t>(h.size()));
        mirvane::model::WriteDWord(&s, 0xF0F1F2F4);
        files.SaveToStream(&s);
        domainMarker = static_cast<size_t>(s.Size());
        model.Domains->SaveToStream(&s, true);
        classMarker = static_cast<size_t>(s.Size());
    }

    std::string With(size_t offset, const std::string& replacement) const {
        std::string b = bytes;
        b.replace(offset, replacement.size(), replacement);
        return b;
    }

    TClasslist model;
    TFilesList files;
    std::string bytes;
    size_t header = 0;
    size_t domainMarker = 0;
    size_t classMarker = 0;
    TClasslist target;
    TFilesList targetFiles;
};

TEST_F(Damaged, WrongHeaderIsKindZeroWithTheVersionMessage) {
    for (const std::string& b : {With(40, "x"), With(0, "m"), With(header, "\xF4\xF2\xF1\xF1"), bytes.substr(0, 50),
                                 bytes.substr(0, header + 3), std::string()}) {
        TClasslist classes;
        TFilesList list;
        EClassInfoFileError e = LoadError(b, classes, list);
        EXPECT_EQ(e.Kind, 0);
        EXPECT_EQ(e.Message(), kVersion0);
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(classes.Count(), 0);
    }
}

TEST_F(Damaged, DomainMarkerIsKindOneAndTheFilesStay) {
    EClassInfoFileError e = LoadError(With(domainMarker, std::string(1, '\0')), target, targetFiles);
    EXPECT_EQ(e.Kind, 1);
    EXPECT_EQ(e.Message(), kVersion1);
    EXPECT_EQ(targetFiles.Count(), 3);
    EXPECT_NE(targetFiles.FindByFullName("C:\\ext\\base.pas"), nullptr);
    EXPECT_EQ(target.Domains->Count(), 0);
    EXPECT_EQ(target.Count(), 0);
}

TEST_F(Damaged, ClassMarkerIsKindTwoAndTheFilesAndDomainsStay) {
    EClassInfoFileError e = LoadError(With(classMarker + 3, std::string(1, '\0')), target, targetFiles);
    EXPECT_EQ(e.Kind, 2);
    EXPECT_EQ(e.Message(), kVersion2);
    EXPECT_EQ(targetFiles.Count(), 3);
    ASSERT_EQ(target.Domains->Count(), 2);
    EXPECT_EQ(target.Domains->FindDomain("Core")->MemberNameCount(), 2);
    EXPECT_EQ(target.Domains->FindDomain("Core")->Count(), 0);  // no class linked yet
    EXPECT_EQ(target.Count(), 0);
}

TEST_F(Damaged, EveryCutIsTheEndOfTheFile) {
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TClasslist classes;
        TFilesList list;
        EClassInfoFileError e = LoadError(bytes.substr(0, cut), classes, list);
        EXPECT_EQ(e.Kind, 0) << cut;
        EXPECT_EQ(e.Message(), cut < header + 4 ? kVersion0 : kEndOfFile) << cut;
    }
}

TEST_F(Damaged, ACutInAClassKeepsWhatWasWholeAndFreesTheRest) {
    // Cut inside the last top-level class record (the classes are saved in
    // name order: IMixin, TBase, TForm1).
    size_t formStart = bytes.find(std::string("\x06\x00\x00\x00TForm1", 10), classMarker);
    ASSERT_NE(formStart, std::string::npos);
    EClassInfoFileError e = LoadError(bytes.substr(0, formStart + 200), target, targetFiles);
    EXPECT_EQ(e.Kind, 0);
    EXPECT_EQ(e.Message(), kEndOfFile);
    EXPECT_EQ(targetFiles.Count(), 3);
    EXPECT_EQ(target.Domains->Count(), 2);
    EXPECT_NE(target.FindClass("IMixin"), nullptr);
    EXPECT_NE(target.FindClass("TBase"), nullptr);
    EXPECT_EQ(target.FindClass("TForm1"), nullptr);  // the half-read class was freed
    // What the manager does next: clear both.
    target.Clear();
    targetFiles.Clear();
}

TEST_F(Damaged, CountsAreCheckedBeforeAnythingIsMade) {
    const size_t fileCount = header + 4;
    const size_t domainCount = domainMarker + 4;
    const size_t classCount = classMarker + 4 + 4 + model.Description.size();
    struct Case {
        size_t Offset;
        int32_t Count;
    };
    const Case cases[] = {
        {fileCount, -1},          {fileCount, 0x7FFFFFFF},   {fileCount, 1000},
        {domainCount, -5},        {domainCount, 0x10000000}, {classCount, INT32_MIN},
        {classCount, 0x7FFFFFFF}, {classCount, 100},
    };
    for (const Case& c : cases) {
        Writer w;
        w.Int(c.Count);
        TClasslist classes;
        TFilesList list;
        EClassInfoFileError e = LoadError(With(c.Offset, w.Out), classes, list);
        EXPECT_EQ(e.Kind, 0) << c.Offset << " " << c.Count;
        EXPECT_EQ(e.Message(), kEndOfFile);
    }
    // A string whose count passes the end.
    Writer w;
    w.Int(0x7FFFFFF0);
    EClassInfoFileError e = LoadError(With(classMarker + 4, w.Out), target, targetFiles);
    EXPECT_EQ(e.Kind, 0);
}

TEST(ClassInfoFileNesting, DeeperThanTheCapIsDamage) {
    for (int levels : {256, 257}) {
        TClasslist deep;
        TFilesList files;
        TClassDescription* cur = deep.AddClass("L0", 1);
        for (int i = 1; i <= levels; ++i) cur = cur->GetNestedClasses()->AddClass("L" + std::to_string(i), 1);
        const std::string bytes = Save(deep, files);
        TClasslist target;
        TFilesList targetFiles;
        if (levels <= 256) {
            Load(bytes, target, targetFiles);
            EXPECT_EQ(target.TotalCount(), levels + 1);
        } else {
            EClassInfoFileError e = LoadError(bytes, target, targetFiles);
            EXPECT_EQ(e.Kind, 0);
            EXPECT_EQ(e.Message(), kEndOfFile);
            EXPECT_EQ(target.Count(), 0);
        }
        deep.MarkFile("", 0);
        deep.DeleteMarked(0, "");
    }
}

// ---------------------------------------------------------------------------
// Files on disk

TEST(ClassInfoFileOnDisk, SaveAndLoad) {
    TempDir dir;
    TClasslist model;
    TFilesList files;
    BuildModel(model, files);
    const std::string name = dir.file("external.cinfo");
    SaveClassInfoFile(name, &model, &files);
    EXPECT_EQ(ReadFileBytes(name), Save(model, files));
    // The name may come in another letter case, as on Windows.
    TClasslist loaded;
    TFilesList loadedFiles;
    LoadClassInfoFile(dir.file("EXTERNAL.CINFO"), &loaded, &loadedFiles);
    ExpectSameModel(model, files, loaded, loadedFiles);
    // Saving again replaces the file under its own name.
    loaded.Description = "changed";
    SaveClassInfoFile(dir.file("External.Cinfo"), &loaded, &loadedFiles);
    EXPECT_EQ(ReadFileBytes(name), Save(loaded, loadedFiles));
    int entries = 0;
    for (auto it = std::filesystem::directory_iterator(dir.path()); it != std::filesystem::directory_iterator(); ++it)
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(ClassInfoFileOnDisk, AFailedSaveLeavesTheOldFile) {
    TempDir dir;
    TClasslist model;
    TFilesList files;
    BuildModel(model, files);
    const std::string name = dir.file("x.cinfo");
    SaveClassInfoFile(name, &model, &files);
    const std::string before = ReadFileBytes(name);

    EXPECT_THROW(SaveClassInfoFile(dir.file("missing/folder/x.cinfo"), &model, &files), EFCreateError);
    // A folder in the way cannot be replaced by a file.
    std::filesystem::create_directories(dir.path() / "taken.cinfo" / "inside");
    EXPECT_THROW(SaveClassInfoFile(dir.file("taken.cinfo"), &model, &files), EFCreateError);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "taken.cinfo" / "inside"));

    EXPECT_EQ(ReadFileBytes(name), before);
    int files_left = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) files_left += e.is_regular_file();
    EXPECT_EQ(files_left, 1);  // no temporary file stays behind
}

TEST(ClassInfoFileOnDisk, AMissingFileRaisesAndLoadsNothing) {
    TempDir dir;
    TClasslist model;
    TFilesList files;
    EXPECT_THROW(LoadClassInfoFile(dir.file("absent.cinfo"), &model, &files), EFOpenError);
    EXPECT_EQ(files.Count(), 0);
    EXPECT_EQ(model.Count(), 0);
}

}  // namespace
