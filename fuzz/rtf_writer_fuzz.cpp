// Feeds arbitrary bytes to the RTF help writer as a description text, an
// example and a declaration to link automatically, over the default
// configuration. Whatever the text holds, the groups of the RTF stay
// balanced (text, footnotes, link texts and rule arguments are escaped),
// and the line ends of the text do not change the bytes of the description
// and the declaration.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ScratchFolder.h"
#include "RTFCheck.h"
#include "core/model/ClassList.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/MethodDescriptionList.h"
#include "core/model/ModelNames.h"
#include "generate/help/HelpDescriptionParser.h"
#include "generate/help/classtortf.h"

namespace {

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "rtf_writer_fuzz: %s\n", why.c_str());
    __builtin_trap();
}

const std::string& Config() {
    static const std::string file = [] {
        const std::string f = (mirvane::fuzz::ScratchFolder("rtf-writer-fuzz") / "help.cfg").string();
        WriteDefaultHelpGeneratorFile(f);
        return f;
    }();
    return file;
}

TClasslist& Model() {
    static TClasslist* model = [] {
        auto* m = new TClasslist;
        TClassDescription* c = m->AddClass("TFoo", 1);
        c->Fields->AddField("Bar", 1, vsPublic, "int");
        c->Methods->AddMethod("Run", nullptr, mkProcedure, vsPublic, "");
        m->AddClass("TBar", 1);
        return m;
    }();
    return *model;
}

std::string Write(const std::string& text, bool footnote) {
    // One configuration read for the run: reading it is the slow part.
    static TStringStream out;
    static TRTFSaver& saver = [] () -> TRTFSaver& {
        static TRTFSaver s;
        s.Configure(Config(), &out, nullptr, nullptr, &Model(), "out.rtf", -1);
        return s;
    }();
    out.SetSize(0);
    out.SetPosition(0);
    TDescription d;
    d.Symbol = "TFoo";
    d.Text = text;
    d.Example = text;
    saver.Write("{\\rtf1 ");
    saver.WriteDescription(&d, false, "TFoo");
    saver.WriteDescription(&d, true, "");
    saver.WriteAutoLinked(text);
    if (footnote) saver.WriteFootnote("K", text);
    saver.Write("}");
    return out.DataString();
}

std::string LineEnds(const std::string& text, const char* end) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += end;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string rtf = Write(text, true);
    for (const std::string& p : rtfcheck::CheckHelpRTF(rtf, nullptr).Problems)
        if (p.find("no topic") == std::string::npos) Fail(p);
    if (Write(LineEnds(text, "\n"), false) != Write(LineEnds(text, "\r\n"), false)) Fail("LF and CR LF texts differ");
    return 0;
}
