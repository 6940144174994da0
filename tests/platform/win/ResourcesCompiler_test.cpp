// The resource compiler, run as the build runs it: malformed input gives a
// clear error with file and line, a non-zero exit and no output file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

// Runs the mvrc program as a child process on resource folders built in a temporary directory,
// then checks its exit code, its error output and the C++ file it writes. Compile writes the input
// files and passes the folder to RunMvrc, which spawns the program with stderr sent to a file and
// returns both results in a RunResult. The tests compare message text, paths and line numbers
// literally, so a change of wording in mvrc has to be followed here. State is kept in the TempDir
// of the test: the input folder, out.cpp and the captured errors all live there.
extern char** environ;

namespace {

// The exit code stays -1 when the program could not be started or was ended by a signal. No normal
// exit gives -1, so such a run cannot pass for one of the expected codes 0, 1 or 2.
struct RunResult {
    int exitCode = -1;
    std::string errors;
};

// Starts mvrc directly, not through a shell, so arguments need no quoting. The folder dir only
// supplies the place for stderr.txt; paths the program should use must be in args.
RunResult RunMvrc(const std::vector<std::string>& args, const mirvane::test::TempDir& dir) {
    const std::string program = std::string(MIRVANE_TEST_BIN) + "/mvrc";
    const std::string errFile = dir.file("stderr.txt");
    std::vector<char*> argv;
    // posix_spawn wants non-const pointers, hence the casts. They borrow from program and args,
    // which both outlive the call, and nothing is copied here.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // The argument list has no count, so the null pointer is what ends it.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 2 is opened in the child, so the test's own stderr is untouched. O_TRUNC matters
    // when one TempDir serves several runs, as in WrongCommandLine: without it a shorter message
    // would keep the tail of an earlier one.
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    RunResult r;
    // posix_spawn returns the error number itself, with 0 for success. On failure there is no
    // child to wait for, so the function leaves with the default result.
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return r;
    int status = 0;
    // The child must have ended before its error file is read, or the text could be incomplete.
    waitpid(pid, &status, 0);
    // WEXITSTATUS means something only after a normal exit. A crash of mvrc therefore gives -1 and
    // fails even the tests that expect an error.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.errors = mirvane::test::ReadFileBytes(errFile);
    return r;
}

// Compiles a folder holding the given files; the output goes beside it.
RunResult Compile(const mirvane::test::TempDir& dir, const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [name, bytes] : files) dir.write("res/" + name, bytes);
    // With an empty file list nothing above has made the folder, and EmptyFolderGivesAnEmptyTable
    // needs it to exist. When it is already there the call does nothing.
    std::filesystem::create_directories(dir.path() / "res");
    // The last argument comes back as the first field of the generated table, which
    // EmptyFolderGivesAnEmptyTable looks for as "target".
    return RunMvrc({dir.file("res"), dir.file("out.cpp"), "target"}, dir);
}

// Eight bytes of PNG signature and four dots, 12 bytes in all; WellFormedFolderCompiles expects
// that 12 as the data size. There is no NUL among them, so the conversion to std::string keeps
// everything.
const char* kPng = "\x89PNG\r\n\x1A\n....";

// The expected text starts with the colon before the line number, since the path in front of it
// differs with each temporary directory.
struct ErrorCase {
    const char* what;
    std::string rc;
    std::string expected;  // after "<folder>/res/a.rc"
};

TEST(ResourcesCompiler, MalformedInputNamesFileAndLine) {
    const ErrorCase cases[] = {
        {"duplicate string", "STRINGTABLE\nBEGIN\n 1, \"a\"\n 1, \"b\"\nEND\n", ":4: error: string 1 is already defined at "},
        {"string id too big", "STRINGTABLE BEGIN\n70000 \"x\" END", ":2: error: string number 70000 is out of range 0..65535"},
        {"string over a line end", "STRINGTABLE\nBEGIN\n 5, \"abc\nEND\n", ":3: error: unterminated string"},
        {"string at the end of the file", "STRINGTABLE BEGIN 5, \"abc", ":1: error: unterminated string"},
        {"unknown escape", "STRINGTABLE BEGIN 5 \"a\\qb\" END", ":1: error: unknown escape '\\q'"},
        {"short hex escape", "STRINGTABLE BEGIN 5 \"a\\x4\" END", ":1: error: \\x needs two hexadecimal digits"},
        {"string without number", "STRINGTABLE BEGIN \"a\" END", ":1: error: expected a string number, found string \"a\""},
        {"number without string", "STRINGTABLE BEGIN 5 END", ":1: error: expected a string, found END"},
        {"table without END", "STRINGTABLE\nBEGIN\n 5 \"a\"\n", ":4: error: STRINGTABLE without END"},
        {"unterminated comment", "\n/* open\n\n", ":2: error: unterminated comment"},
        {"preprocessor", "#include \"resource.h\"\n", ":1: error: preprocessor directives are not supported"},
        {"stray character", "STRINGTABLE BEGIN 5 \"a\" ; END", ":1: error: unexpected character ';'"},
        {"malformed number", "STRINGTABLE BEGIN 5x \"a\" END", ":1: error: malformed number"},
        {"unknown type", "LOGO WIDGET \"a.bin\"", ":1: error: unknown resource type 'WIDGET'"},
        {"type missing", "LOGO \"a.bin\"", ":1: error: expected a resource type after 'LOGO', found string \"a.bin\""},
        {"unquoted file", "LOGO BITMAP logo.bmp", ":1: error: expected the file name of 'LOGO' in quotes, found 'logo'"},
        {"missing file", "\nLOGO BITMAP \"nope.bmp\"", ":2: error: cannot find file \"nope.bmp\""},
        {"file outside the folder", "X RCDATA \"../secret.bin\"", ":1: error: file \"../secret.bin\" must stay inside the resource folder"},
        {"absolute file", "X RCDATA \"/etc/hostname\"", ":1: error: file \"/etc/hostname\" must be a path relative to the resource folder"},
        {"drive file", "X RCDATA \"C:\\\\x.bin\"", ":1: error: file \"C:\\x.bin\" must be a path relative to the resource folder"},
        {"folder as file", "X RCDATA \"sub\"", ":1: error: \"sub\" is not a file"},
        {"bitmap not a picture", "X BITMAP \"text.txt\"", ":1: error: file \"text.txt\" is not a BMP or PNG picture"},
        {"icon not an icon", "X ICON \"text.txt\"", ":1: error: file \"text.txt\" is not an ICO or PNG picture"},
        {"cursor not a cursor", "X CURSOR \"icon.ico\"", ":1: error: file \"icon.ico\" is not a CUR or PNG picture"},
        {"duplicate resource", "X ICON \"icon.ico\"\nx ICON \"logo.png\"", ":2: error: ICON X is already defined at "},
        {"resource id too big", "70000 RCDATA \"text.txt\"", ":1: error: resource id 70000 is out of range 0..65535"},
        {"version named 2", "2 VERSIONINFO BEGIN END", ":1: error: the version block must be named 1 (VS_VERSION_INFO)"},
        {"two version blocks", "1 VERSIONINFO BEGIN END\n1 VERSIONINFO BEGIN END", ":2: error: the version block is already defined at "},
        {"five version parts", "1 VERSIONINFO\nFILEVERSION 1,2,3,4,5\nBEGIN END", ":2: error: FILEVERSION has more than four parts"},
        {"version part too big", "1 VERSIONINFO\nPRODUCTVERSION 1,70000\nBEGIN END", ":2: error: PRODUCTVERSION part 70000 is out of range 0..65535"},
        {"statement twice", "1 VERSIONINFO\nFILEOS 4\nFILEOS 4\nBEGIN END", ":3: error: FILEOS is given twice"},
        {"unknown statement", "1 VERSIONINFO\nFILEDATE 4\nBEGIN END", ":2: error: unknown VERSIONINFO statement 'FILEDATE'"},
        {"unknown constant", "1 VERSIONINFO\nFILEOS VOS_LINUX\nBEGIN END", ":2: error: unknown constant 'VOS_LINUX'"},
        {"number too big", "1 VERSIONINFO\nFILEFLAGS 0x100000000\nBEGIN END", ":2: error: number out of range: 0x100000000"},
        {"unknown block", "1 VERSIONINFO BEGIN\n BLOCK \"Other\" BEGIN END\nEND", ":2: error: unknown block \"Other\" (StringFileInfo or VarFileInfo)"},
        {"bad table name", "1 VERSIONINFO BEGIN BLOCK \"StringFileInfo\" BEGIN\n BLOCK \"0409\" BEGIN END END END",
         ":2: error: string table name \"0409\" must be eight hexadecimal digits (language and code page, as 040904E4)"},
        {"table twice", "1 VERSIONINFO BEGIN BLOCK \"StringFileInfo\" BEGIN BLOCK \"040904E4\" BEGIN END\n BLOCK \"040904e4\" BEGIN END END END",
         ":2: error: string table \"040904e4\" is given twice"},
        {"value twice", "1 VERSIONINFO BEGIN BLOCK \"StringFileInfo\" BEGIN BLOCK \"040904E4\" BEGIN\nVALUE \"A\", \"1\"\nVALUE \"a\", \"2\"\nEND END END",
         ":3: error: value \"a\" is given twice"},
        {"value without name", "1 VERSIONINFO BEGIN BLOCK \"StringFileInfo\" BEGIN BLOCK \"040904E4\" BEGIN\nVALUE 5\nEND END END",
         ":2: error: expected a value name, found number 5"},
        {"translation too big", "1 VERSIONINFO BEGIN BLOCK \"VarFileInfo\" BEGIN\nVALUE \"Translation\", 0x409, 70000\nEND END",
         ":2: error: value 70000 does not fit in 16 bits (add L for 32 bits)"},
        {"translation empty", "1 VERSIONINFO BEGIN BLOCK \"VarFileInfo\" BEGIN\nVALUE \"Translation\"\nEND END",
         ":2: error: value \"Translation\" has no numbers"},
        {"version without END", "1 VERSIONINFO BEGIN BLOCK \"VarFileInfo\" BEGIN END\n", ":2: error: VERSIONINFO without END"},
    };
    for (const auto& c : cases) {
        // A new directory for each case, so an output file left by one case cannot affect the
        // checks of the next.
        mirvane::test::TempDir dir;
        // The empty folder "sub" is there for the "folder as file" case.
        std::filesystem::create_directories(dir.path() / "res" / "sub");
        // The icon bytes need the explicit length 4, because a conversion from the bare literal
        // would stop at the first NUL and give an empty file. They are the start of an ICO header
        // with type 1; a CUR file has type 2, which is why "cursor not a cursor" can use the same
        // file.
        RunResult r = Compile(dir, {{"a.rc", c.rc}, {"text.txt", "hello"}, {"icon.ico", std::string("\0\0\1\0", 4)}, {"logo.png", kPng}});
        EXPECT_EQ(r.exitCode, 1) << c.what;
        const std::string where = dir.file("res/a.rc");
        // Searching backwards from position 0 can match only at position 0, so this is a test for
        // the start of the text. Output before the expected message fails the case.
        EXPECT_EQ(r.errors.rfind(where + c.expected, 0), 0u) << c.what << "\n  got: " << r.errors;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.cpp"))) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.cpp.tmp"))) << c.what;
    }
}

// Every line end counts once: CR LF, LF and CR alone.
TEST(ResourcesCompiler, LineNumbersCountEveryKindOfLineEnd) {
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        mirvane::test::TempDir dir;
        std::string rc = std::string("// one") + eol + "STRINGTABLE" + eol + "BEGIN /* two" + eol + "lines */" + eol +
                         " 1 \"a\"" + eol + " 1 \"b\"" + eol + "END" + eol;
        RunResult r = Compile(dir, {{"a.rc", rc}});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.errors.find("a.rc:6: error: string 1 is already defined at " + dir.file("res/a.rc") + ":5"),
                  std::string::npos)
            << r.errors;
    }
}

TEST(ResourcesCompiler, DuplicatesAcrossFilesNameTheFirstPlace) {
    mirvane::test::TempDir dir;
    RunResult r = Compile(dir, {{"a.rc", "STRINGTABLE BEGIN\n\n 7 \"a\" END"}, {"b.RC", "STRINGTABLE BEGIN 7 \"b\" END"}});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errors, dir.file("res/b.RC") + ":1: error: string 7 is already defined at " + dir.file("res/a.rc") + ":3\n");
}

TEST(ResourcesCompiler, WellFormedFolderCompiles) {
    mirvane::test::TempDir dir;
    // The script asks for pics\LOGO.png while the disk has Pics/logo.PNG, so both the folder and
    // the file must be found in another case, and the backslash taken as a separator.
    std::filesystem::create_directories(dir.path() / "res" / "Pics");
    RunResult r = Compile(dir, {{"all.rc",
                                 "STRINGTABLE { 0, \"zero\" 65535 L\"wide\" \"\" \"\" }\n"
                                 "LOGO BITMAP \"pics\\\\LOGO.png\"\n"
                                 "1 VERSIONINFO FILEVERSION 1 FILEOS VOS_NT | VOS__WINDOWS32 FILETYPE 1 + 1 {\n"
                                 " BLOCK \"StringFileInfo\" { BLOCK \"040904E4\" { VALUE \"Empty\" VALUE \"A\" \"b\" } }\n"
                                 " BLOCK \"VarFileInfo\" { VALUE \"Translation\", 0x409, 1252, 0x12345678L }\n"
                                 "}\n"},
                                {"Pics/logo.PNG", kPng},
                                {"notes.txt", "not read: only .rc files are"}});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    // A warning on stderr would fail this as well, even with exit code 0.
    EXPECT_EQ(r.errors, "");
    const std::string out = mirvane::test::ReadFileBytes(dir.file("out.cpp"));
    // The two empty strings after "wide" are joined to it and add nothing, so the length stays 4.
    EXPECT_NE(out.find("{65535u, 4u, \"wide\"}"), std::string::npos);
    EXPECT_NE(out.find("{2u, 0u, \"LOGO\", kData0, 12u}"), std::string::npos);
    EXPECT_NE(out.find("section(MIRVANE_VERSION_SECTION)"), std::string::npos);
}

TEST(ResourcesCompiler, EmptyFolderGivesAnEmptyTable) {
    mirvane::test::TempDir dir;
    RunResult r = Compile(dir, {});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    const std::string out = mirvane::test::ReadFileBytes(dir.file("out.cpp"));
    // This check also shows that there is output at all; with an empty text the two absence checks
    // below would pass for nothing.
    EXPECT_NE(out.find("kTable = {\"target\", nullptr, 0u, nullptr, 0u}"), std::string::npos);
    EXPECT_EQ(out.find(".mvversion"), std::string::npos);
    EXPECT_EQ(out.find("kVersionInfo"), std::string::npos);
}

TEST(ResourcesCompiler, WrongCommandLine) {
    mirvane::test::TempDir dir;
    // A wrong number of arguments gives 2, while bad input or output paths give 1, so a build can
    // tell the two apart.
    RunResult usage = RunMvrc({"only-one"}, dir);
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_EQ(usage.errors.rfind("usage: mvrc", 0), 0u);
    RunResult missing = RunMvrc({dir.file("nothere"), dir.file("out.cpp"), "t"}, dir);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.errors, dir.file("nothere") + ": error: not a folder\n");
    std::filesystem::create_directories(dir.path() / "res");
    // The resource folder is empty, which is valid input, so the output path is the only thing
    // that can fail.
    RunResult unwritable = RunMvrc({dir.file("res"), dir.file("no/such/dir/out.cpp"), "t"}, dir);
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_EQ(unwritable.errors.rfind(dir.file("no/such/dir/out.cpp") + ": error: cannot write", 0), 0u) << unwritable.errors;
}

}  // namespace
