// mvgen: runs one code generation of the add-in on a source file, through
// the simulated IDE (started without experts, the file opened into an edit
// buffer), and writes the resulting buffer.
//
//   mvgen FILE CLASS field NAME TYPE [options]
//   mvgen FILE CLASS method NAME [options]
//   mvgen FILE CLASS property NAME TYPE [options]
//   mvgen FILE CLASS description SYMBOL TEXT [options]
//   mvgen --batch LIST
//
// --batch runs one generation per line of LIST (the arguments above, split
// at blanks, double quotes keeping blanks inside a word, \" a quote) on one simulated
// IDE, and prints "exit N" for each line: one process and one IDE start for
// many runs. Each run closes the files it opened, unsaved.
//
// CLASS names a class of FILE; a nested C++ class as Outer::Inner. SYMBOL is
// CLASS itself or the name of one of its members. The model the generation
// starts from is the disk's parse of FILE; the generation itself reads the
// edit buffer.
//
// Options:
//   --out OUT              write FILE's buffer to OUT afterwards
//   --report REPORT        write the report below to REPORT, not to the
//                          standard output
//   --impl FILE2           the method's implementation file
//   --impl-out OUT2        write FILE2's buffer to OUT2 afterwards
//   --visibility V         private, protected, public, published, automated
//                          (or 0-4); fields default to private, the rest to
//                          public
//   --alphabetical         insert members in alphabetical order
//   --kind K               procedure, function, constructor, destructor
//   --result TYPE          a method's result type (C++ default "void")
//   --params TEXT          "var A: Integer; B: string", "int index, char c"
//   --directives LIST      comma-separated: virtual, dynamic, override,
//                          abstract, message, stdcall, class, overload,
//                          fastcall, inline, implicit-inline, const, cdecl
//   --message ID           the message of a message handler
//   --body TEXT            a method's body (\n, \r, \t and \\ are read)
//   --read, --write, --stored, --index, --default X    property specifiers
//                          (--read and --write as typed into the add
//                          property dialog's Reads and Writes)
//   --array PARAMS         an array property's index parameters
//   --get, --set           create the Get / Set method, as the add property
//                          dialog does
//   --create-field NAME    create the property's storage field
//   --use-field LIST       read, write or read,write: the created field is
//                          the specifier, or implements the accessor
//   --implement-get M, --implement-set M    the member an accessor uses
//   --at decl|impl|begin|end    where a description goes (default decl)
//   --field NAME:TYPE[:V]  queue a field first (as the add-property dialog
//                          adds the property's field), visibility V
//   --model MODEL          the model comes from MODEL's text read as FILE
//                          (the text FILE had at its last save), while the
//                          buffer holds FILE's
//
// Prints "result: LINE" (the first line of the main insertion, -1 when it
// was not written) and, per file involved, "undo FILE: N" (the undo steps
// the generation left in its buffer). Exit code 0 when something was
// written, 1 when nothing was, 2 for a usage or input error, or for code
// the compilers refuse: a directive the method's kind cannot take (a C++
// constructor virtual, const or abstract, a C++ destructor const, a Pascal
// class constructor or destructor virtual, dynamic, override or abstract),
// or a message handler with more than its one message parameter. A message
// handler without parameters gets the message parameter.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/MethodDescription.h"
#include "core/model/SourceUtils.h"
#include "core/project/MVSettings.h"
#include "core/source/CPPParser.h"
#include "core/source/EditorStreams.h"
#include "core/source/PascalParser.h"
#include "generate/code/AddProperty.h"
#include "generate/code/CodeGenerator.h"
#include "idehost/IdeHost.h"
#include "vcl/Forms.h"
#include "tools/mvdump/FileKind.h"
#include "tools/mvgen/Words.h"
#include "vcl/SysUtils.h"
#include "win/FileIO.h"

namespace {

int Usage(const std::string& Message) {
    std::cerr << "mvgen: " << Message << "\n"
              << "usage: mvgen FILE CLASS field|method|property|description ARGS... [--out OUT] [options]\n";
    return 2;
}

// The file's text; false with why not: the system's reason, or what the
// name leads to when that is no regular file (a folder, a FIFO, ...),
// which the platform's reader refuses without waiting on it.
bool ReadFile(const std::string& Path, std::string& Text, std::string& Reason) {
    const int err = mirvane::ReadUserFile(Path, Text);
    if (err == 0) return true;
    if (err == EISDIR || err == mirvane::kNotRegularFile) Reason = mvdump::NotRegularReason(Path);
    if (Reason.empty()) Reason = mirvane::SystemErrorText(err);
    return false;
}

// Usage's "cannot read FILE: REASON" when the file cannot be read.
bool ReadInput(const std::string& Path, std::string& Text, std::string& Error) {
    std::string reason;
    if (ReadFile(Path, Text, reason)) return true;
    Error = "cannot read " + Path + ": " + reason;
    return false;
}

bool WriteFile(const std::string& Path, const std::string& Text) {
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out << Text;
    return static_cast<bool>(out);
}

std::string Unescape(const std::string& Text) {
    std::string out;
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] != '\\' || i + 1 == Text.size()) {
            out += Text[i];
            continue;
        }
        const char c = Text[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
}

bool ParseVisibility(const std::string& Text, uint8_t& Visibility) {
    static const std::map<std::string, uint8_t> words{{"public", vsPublic},       {"private", vsPrivate},
                                                      {"protected", vsProtected}, {"published", vsPublished},
                                                      {"automated", vsAutomated}};
    auto it = words.find(LowerCase(Text));
    if (it != words.end()) {
        Visibility = it->second;
        return true;
    }
    if (Text.size() == 1 && Text[0] >= '0' && Text[0] <= '4') {
        Visibility = static_cast<uint8_t>(Text[0] - '0');
        return true;
    }
    return false;
}

// The directive words mvgen reads, by bit.
const std::map<std::string, uint16_t>& DirectiveBits() {
    static const std::map<std::string, uint16_t> bits{
        {"virtual", mdVirtual},   {"dynamic", mdDynamic},   {"override", mdOverride},
        {"abstract", mdAbstract}, {"message", mdMessage},   {"stdcall", mdStdcall},
        {"class", mdClassMethod}, {"register", mdRegister}, {"pascal", mdPascal},
        {"cdecl", mdCdecl},       {"safecall", mdSafecall}, {"fastcall", mdFastcall},
        {"inline", mdInline},     {"implicit-inline", mdImplicitInline},
        {"const", mdConst},       {"overload", mdOverload}};
    return bits;
}

// The words of the bits in Directives, in bit order, joined by ", ".
std::string DirectiveWords(uint16_t Directives) {
    std::string words;
    for (int bit = 0; bit < 16; ++bit)
        for (const auto& [word, value] : DirectiveBits())
            if (value == (1u << bit) && (Directives & value))
                words += (words.empty() ? "" : ", ") + word;
    return words;
}

std::string KindWords(uint8_t Language, uint8_t Kind, uint16_t Directives) {
    const std::string kind = Kind == mkConstructor ? "constructor" : Kind == mkDestructor ? "destructor" : "method";
    if (Language != lgPascal) return "C++ " + kind;
    return std::string("Pascal ") + (Directives & mdClassMethod ? "class " : "") + kind;
}

// A request the generators must not write; exit code 2.
int Refuse(const std::string& Message) {
    std::cerr << "mvgen: " << Message << "\n";
    return 2;
}

bool ParseDirectives(const std::string& List, uint16_t& Directives) {
    const std::map<std::string, uint16_t>& bits = DirectiveBits();
    std::stringstream s(List);
    std::string word;
    while (std::getline(s, word, ',')) {
        word = LowerCase(Trim(word));
        if (word.empty()) continue;
        auto it = bits.find(word);
        if (it == bits.end()) return false;
        Directives = static_cast<uint16_t>(Directives | it->second);
    }
    return true;
}

bool ParseKind(const std::string& Text, uint8_t& Kind) {
    static const std::map<std::string, uint8_t> kinds{{"procedure", mkProcedure},
                                                      {"function", mkFunction},
                                                      {"constructor", mkConstructor},
                                                      {"destructor", mkDestructor}};
    auto it = kinds.find(LowerCase(Text));
    if (it == kinds.end()) return false;
    Kind = it->second;
    return true;
}

// CLASS, or Outer::Inner (also Outer.Inner) for a nested class.
TClassDescription* FindModelClass(TClasslist& Model, const std::string& Name) {
    std::vector<std::string> parts;
    std::string rest = Name;
    for (;;) {
        size_t at = rest.find("::");
        size_t skip = 2;
        if (at == std::string::npos) {
            at = rest.find('.');
            skip = 1;
        }
        if (at == std::string::npos) break;
        parts.push_back(rest.substr(0, at));
        rest.erase(0, at + skip);
    }
    parts.push_back(rest);
    TClassDescription* found = Model.FindClass(parts[0]);
    for (size_t i = 1; i < parts.size() && found; ++i)
        found = found->HasNestedClasses() ? found->NestedClasses->FindClass(parts[i]) : nullptr;
    return found;
}

// The simulated IDE, taken down on every path. A batch shares one: each run
// opens files of its own.
struct HostSession {
    HostSession() {
        mirvane::idehost::HostOptions options;
        options.LoadExperts = false;
        Host = std::make_unique<mirvane::idehost::TIdeHost>(options);
        ::ToolServices = Host->ToolServices();
        Host->Start();
    }
    ~HostSession() {
        Host->Shutdown();
        ::ToolServices = nullptr;
        Host.reset();
        mirvane::ResetApplication();
    }
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    std::unique_ptr<mirvane::idehost::TIdeHost> Host;
};

// Fresh settings for one run.
struct SettingsSession {
    SettingsSession() : Object(std::make_unique<TMVSettings>(std::string())) { Settings = Object.get(); }
    ~SettingsSession() { Settings = nullptr; }
    SettingsSession(const SettingsSession&) = delete;
    SettingsSession& operator=(const SettingsSession&) = delete;

    std::unique_ptr<TMVSettings> Object;
};

struct Options {
    std::string File, ClassName, Action;
    std::vector<std::string> Args;
    std::map<std::string, std::string> Values;
    bool Alphabetical = false;
};

bool TakeOptions(int argc, char** argv, Options& O, std::string& Error) {
    static const std::vector<std::string> valued{"--out",    "--impl",  "--impl-out", "--visibility", "--kind",
                                                 "--result", "--params", "--directives", "--message", "--body",
                                                 "--read",   "--write", "--stored",   "--index",      "--default",
                                                 "--array",  "--at",    "--field",    "--model",
                                                 "--create-field", "--use-field", "--implement-get",
                                                 "--implement-set", "--report"};
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--alphabetical") {
            O.Alphabetical = true;
        } else if (a == "--get" || a == "--set") {
            O.Values[a] = "1";
        } else if (a.rfind("--", 0) == 0) {
            if (std::find(valued.begin(), valued.end(), a) == valued.end()) {
                Error = "unknown option " + a;
                return false;
            }
            if (i + 1 >= argc) {
                Error = a + " needs a value";
                return false;
            }
            O.Values[a] = argv[++i];
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() < 3) {
        Error = "FILE, CLASS and an action are needed";
        return false;
    }
    O.File = positional[0];
    O.ClassName = positional[1];
    O.Action = positional[2];
    O.Args.assign(positional.begin() + 3, positional.end());
    return true;
}

std::string Value(const Options& O, const std::string& Name, const std::string& Default = {}) {
    auto it = O.Values.find(Name);
    return it == O.Values.end() ? Default : it->second;
}

int Run(int argc, char** argv, HostSession* Shared) {
    Options o;
    std::string error;
    if (!TakeOptions(argc, argv, o, error)) return Usage(error);

    std::string diskText;
    if (!ReadInput(o.File, diskText, error)) return Usage(error);
    if (o.Values.count("--model") && !ReadInput(Value(o, "--model"), diskText, error)) return Usage(error);
    const std::string file = std::filesystem::absolute(o.File).lexically_normal().string();
    const uint8_t language = IsCppFile(file) ? lgCpp : lgPascal;

    TClasslist model;
    if (language == lgPascal)
        ParsePascalText(&model, file, diskText, false, false, nullptr);
    else
        ParseCPPText(&model, file, diskText, false, nullptr);
    TClassDescription* cls = FindModelClass(model, o.ClassName);
    if (!cls) return Usage("no class " + o.ClassName + " in " + o.File);

    uint8_t visibility = o.Action == "field" ? vsPrivate : vsPublic;
    if (o.Values.count("--visibility") && !ParseVisibility(Value(o, "--visibility"), visibility))
        return Usage("unknown visibility " + Value(o, "--visibility"));

    std::string implFile;
    if (o.Values.count("--impl")) implFile = std::filesystem::absolute(Value(o, "--impl")).lexically_normal().string();

    std::unique_ptr<HostSession> own;
    if (!Shared) own = std::make_unique<HostSession>();
    mirvane::idehost::TIdeHost* host = (Shared ? Shared : own.get())->Host.get();
    SettingsSession settings;
    Settings->AlphabeticCodeGen = o.Alphabetical;

    std::vector<std::string> files{file};
    if (!implFile.empty() && implFile != file) files.push_back(implFile);
    std::map<std::string, int> before;
    for (const std::string& f : files) {
        if (!host->OpenFile(f)) return Usage("the IDE cannot open " + f);
        before[f] = host->Buffer(f) ? host->Buffer(f)->UndoCount() : 0;
    }

    // The members the generation adds live here, as a dialog's would.
    TFieldDescription field(cls, language);
    TFieldDescription extraField(cls, language);
    TPropertyMembers property;
    TMethodDescription method(cls, language);
    std::unique_ptr<TAbstractCodeGenerator> generator = MakeCodeGenerator(language, cls, &model);
    if (o.Values.count("--field")) {
        std::vector<std::string> parts;
        std::stringstream s(Value(o, "--field"));
        for (std::string part; std::getline(s, part, ':');) parts.push_back(part);
        uint8_t v = vsPrivate;
        if (parts.size() < 2 || parts.size() > 3 || (parts.size() == 3 && !ParseVisibility(parts[2], v)))
            return Usage("--field takes NAME:TYPE[:VISIBILITY]");
        extraField.Name = parts[0];
        extraField.FieldType = parts[1];
        extraField.Visibility = v;
        extraField.OwnerClass = cls;
        generator->AddField(&extraField);
    }
    if (o.Action == "field" || o.Action == "property") {
        if (o.Args.size() != 2) return Usage(o.Action + " takes NAME TYPE");
        field.Name = o.Args[0];
        field.FieldType = o.Args[1];
        field.Visibility = visibility;
        field.OwnerClass = cls;
        if (o.Action == "field") {
            generator->AddField(&field);
        } else {
            // The members and the order of the add property dialog.
            TPropertyRequest r;
            r.Name = Trim(o.Args[0]);
            r.Type = Trim(o.Args[1]);
            r.Visibility = visibility;
            r.Read = Trim(Value(o, "--read"));
            r.Write = Trim(Value(o, "--write"));
            r.Stored = Trim(Value(o, "--stored"));
            r.Index = Trim(Value(o, "--index"));
            r.Default = Trim(Value(o, "--default"));
            r.Array = Trim(Value(o, "--array"));
            r.CreateField = o.Values.count("--create-field") != 0;
            r.FieldName = Trim(Value(o, "--create-field"));
            const std::string use = "," + Value(o, "--use-field") + ",";
            r.UseFieldForRead = use.find(",read,") != std::string::npos;
            r.UseFieldForWrite = use.find(",write,") != std::string::npos;
            r.CreateGet = o.Values.count("--get") != 0;
            r.CreateSet = o.Values.count("--set") != 0;
            r.ImplementRead = o.Values.count("--implement-get") != 0;
            r.ImplementWrite = o.Values.count("--implement-set") != 0;
            r.ImplGetMember = Trim(Value(o, "--implement-get"));
            r.ImplSetMember = Trim(Value(o, "--implement-set"));
            property = BuildPropertyMembers(cls, r);
            generator->AddProperty(property.Prop.get());
            if (property.Field) generator->AddField(property.Field.get());
            if (property.Getter) generator->AddMethod(property.Getter.get(), implFile, property.GetBody);
            if (property.Setter) generator->AddMethod(property.Setter.get(), implFile, property.SetBody);
        }
    } else if (o.Action == "method") {
        if (o.Args.size() != 1) return Usage("method takes NAME");
        method.Name = o.Args[0];
        method.Visibility = visibility;
        method.OwnerClass = cls;
        method.Kind = language == lgCpp ? mkFunction : mkProcedure;
        if (o.Values.count("--kind") && !ParseKind(Value(o, "--kind"), method.Kind))
            return Usage("unknown kind " + Value(o, "--kind"));
        method.ResultType = Value(o, "--result", language == lgCpp && method.Kind == mkFunction ? "void" : "");
        if (!ParseDirectives(Value(o, "--directives"), method.Directives))
            return Usage("unknown directive in " + Value(o, "--directives"));
        if (const uint16_t refused =
                method.Directives & mirvane::codegen::InapplicableDirectives(language, method.Kind, method.Directives))
            return Refuse("the directive" + std::string(refused & (refused - 1) ? "s " : " ") +
                          DirectiveWords(refused) + (refused & (refused - 1) ? " do" : " does") +
                          " not apply to a " + KindWords(language, method.Kind, method.Directives));
        method.MessageName = Value(o, "--message");
        method.Parameters = std::make_unique<TParameterList>(language);
        if (!Value(o, "--params").empty()) method.Parameters->ParseText(Value(o, "--params"));
        if ((method.Directives & mdMessage) && method.Parameters->Count() > 1)
            return Refuse("a message handler takes exactly one parameter, the message");
        generator->AddMethod(&method, implFile, Unescape(Value(o, "--body")));
    } else if (o.Action == "description") {
        if (o.Args.size() != 2) return Usage("description takes SYMBOL TEXT");
        TCodeObject* item = nullptr;
        if (o.Args[0] == cls->Name || o.Args[0] == o.ClassName) item = cls;
        if (!item) item = cls->Fields->FindField(o.Args[0]);
        if (!item) item = cls->Methods->FindMethod(o.Args[0]);
        if (!item) return Usage("no member " + o.Args[0] + " in " + o.ClassName);
        static const std::map<std::string, int> places{
            {"decl", dlDeclaration}, {"impl", dlImplementation}, {"begin", dlBeginOfFile}, {"end", dlEndOfFile}};
        auto at = places.find(Value(o, "--at", "decl"));
        if (at == places.end()) return Usage("unknown place " + Value(o, "--at"));
        generator->AddHelpDescription(item, Unescape(o.Args[1]), at->second);
    } else {
        return Usage("unknown action " + o.Action);
    }

    const int32_t line = generator->ExecuteCodeGeneration();
    generator.reset();
    std::ofstream reportFile;
    if (o.Values.count("--report")) reportFile.open(Value(o, "--report"), std::ios::binary | std::ios::trunc);
    std::ostream& report = o.Values.count("--report") ? reportFile : std::cout;
    report << "result: " << line << "\n";
    bool wrote = false;
    for (const std::string& f : files) {
        const int after = host->Buffer(f) ? host->Buffer(f)->UndoCount() : 0;
        report << "undo " << ExtractFileName(f) << ": " << after - before[f] << "\n";
        wrote = wrote || after != before[f];
    }
    int status = wrote ? 0 : 1;
    if (o.Values.count("--out") && !WriteFile(Value(o, "--out"), host->BufferText(file))) {
        std::cerr << "mvgen: cannot write " << Value(o, "--out") << "\n";
        status = 2;
    }
    if (o.Values.count("--impl-out") && !implFile.empty() &&
        !WriteFile(Value(o, "--impl-out"), host->BufferText(implFile))) {
        std::cerr << "mvgen: cannot write " << Value(o, "--impl-out") << "\n";
        status = 2;
    }
    // A shared IDE does not keep the run's files open: every open window
    // is painted on.
    if (Shared)
        for (const std::string& f : files) host->CloseFile(f, false);
    return status;
}

int RunOne(int argc, char** argv, HostSession* Shared = nullptr) {
    try {
        return Run(argc, argv, Shared);
    } catch (const std::exception& e) {
        std::cerr << "mvgen: " << e.what() << "\n";
        return 2;
    }
}

int RunBatch(const std::string& List) {
    std::string text;
    std::string error;
    if (!ReadInput(List, text, error)) return Usage(error);
    std::stringstream lines(text);
    int status = 0;
    HostSession host;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> words = mirvane::mvgen::SplitWords(line);
        if (words.empty()) continue;
        words.insert(words.begin(), "mvgen");
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const int code = RunOne(static_cast<int>(words.size()), argv.data(), &host);
        std::cout << "exit " << code << "\n" << std::flush;
        if (code == 2) status = 2;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    mirvane::IgnoreFileSizeLimitSignal();
    if (argc == 3 && std::string(argv[1]) == "--batch") return RunBatch(argv[2]);
    return RunOne(argc, argv);
}
