// Feeds arbitrary bytes to the help generator configuration read as a
// configuration file. Reading never crashes, hangs or leaks, whatever the
// counts say: it either raises EExportCFGError naming one of the four
// sections that can fail, or gives a prolog that starts with the header and
// ends with the fixed page setup, 19 styles with the fixed footnote opener,
// as many bitmaps as the count asked for; and a second read gives the same.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ScratchFolder.h"
#include "generate/help/RTFConfigReader.h"

namespace {

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "help_config_fuzz: %s\n", why.c_str());
    __builtin_trap();
}

const std::string& File() {
    static const std::string file = [] {
        return (mirvane::fuzz::ScratchFolder("help-config-fuzz") / "help.cfg").string();
    }();
    return file;
}

std::string Snapshot(const THelpGeneratorConfig& c) {
    std::string out = c.Prolog + '\x01' + std::to_string(c.Options) + '\x01' + c.TargetFile;
    for (const std::string& w : c.WindowNames) out += '\x02' + w;
    for (TStrings* list : {static_cast<TStrings*>(c.Styles.get()), static_cast<TStrings*>(c.Rules.get()),
                           static_cast<TStrings*>(c.Bitmaps.get()), static_cast<TStrings*>(c.Language.get())})
        out += '\x03' + list->Text();
    out += std::to_string(c.Styles->TableCols) + "," + std::to_string(c.Styles->JumpTableColCount) + "," +
           std::to_string(c.Styles->MemberTableCols);
    return out;
}

// The section an error names, or "" for any other message.
std::string SectionOf(const std::string& message) {
    const std::string head = "Invalid help - export configuration file. Error in section \"";
    if (message.compare(0, head.size(), head) != 0 || message.back() != '"') return "";
    return message.substr(head.size(), message.size() - head.size() - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!mirvane::fuzz::WriteBytes(File(), data, size)) return 0;
    THelpGeneratorConfig config;
    try {
        ReadHelpGeneratorConfig(File(), config);
    } catch (const EExportCFGError& e) {
        const std::string section = SectionOf(e.what());
        if (section != "RTF" && section != "RTFFonts" && section != "RTFColors" && section != "Bitmaps")
            Fail(std::string("an unexpected error: ") + e.what());
        return 0;
    }
    TRTFConfigReader reader(File());
    const std::string header = reader.ReadString("RTF", "Header", "");
    if (header.empty() || config.Prolog.compare(0, header.size(), header) != 0) Fail("the prolog lost its header");
    const std::string tail = "\\colsx200\\endnhere\r\n";
    if (config.Prolog.size() < tail.size() || config.Prolog.compare(config.Prolog.size() - tail.size(), tail.size(), tail) != 0)
        Fail("the prolog lost its page setup");
    if (config.Styles->Count() != TStyleList::kStyleCount) Fail("not 19 styles");
    if (config.Styles->GetStyle(TStyleList::kFootnoteStyle) != FootnoteStyle) Fail("the footnote opener changed");
    const int bitmaps = reader.ReadInteger("Bitmaps", "Count", -1);
    if (config.Bitmaps->Count() != bitmaps || bitmaps > reader.KeyCount("Bitmaps")) Fail("a bitmap count not kept");
    if (!config.Has(hoLinksLine)) Fail("the links line is off");

    THelpGeneratorConfig again;
    ReadHelpGeneratorConfig(File(), again);
    if (Snapshot(again) != Snapshot(config)) Fail("a second read differs");
    return 0;
}
