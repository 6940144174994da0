// INI files at the sizes users reach, through the objects the add-in reads
// them with, each as a fresh process meets it (each round's file written
// beforehand with other bytes, so nothing parsed before is used again;
// timed from the first open to the last free):
//   - a 100 MB project settings file (an exclude list of some 1.7 million
//     files): every key read one by one through TIniFile (sections, their
//     key names, then each value), and the project's open, save and close
//     (TCurrentProjectSettings Load, Save, Reset);
//   - a help generator configuration of 100,000 entries (fonts, colours,
//     language texts and substitution rules) read by the export's reader;
//   - a help export configuration (.hec) of 100,000 entries read by
//     THelpExportConfiguration.
// Targets: every key of the 100 MB file in under 5 s; each configuration
// of 100,000 entries in under 2 s. Prints the best of the rounds (first
// argument, 3 by default); a second argument ("settings", "config" or
// "hec") runs that part alone.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/project/CurrentProjectSettings.h"
#include "core/project/HelpExportConfiguration.h"
#include "generate/help/RTFConfigReader.h"
#include "vcl/Classes.h"
#include "vcl/IniFiles.h"

namespace {

namespace fs = std::filesystem;

// The best time of the work; prepare runs before each round, untimed.
double Seconds(const std::function<void()>& work, int rounds, const std::function<void()>& prepare = {}) {
    double best = -1;
    for (int r = 0; r < rounds; ++r) {
        if (prepare) prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (best < 0 || s < best) best = s;
    }
    return best;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Writes the file for a round with a first line of its own: other bytes
// than the round before, so that the open parses it afresh, as in a new
// process, rather than finding the text it kept.
std::function<void()> Fresh(const std::string& path, const std::string& text) {
    return [path, &text, round = 0]() mutable { WriteText(path, "; round " + std::to_string(++round) + "\r\n" + text); };
}

// A settings file as the add-in writes it, its exclude list grown until
// the file holds Bytes.
std::string BigSettings(size_t bytes, int& files) {
    std::string text = TCurrentProjectSettings::SkeletonText();
    const std::string header = "[Exclude From Parsing]\r\n";
    std::string entries;
    entries.reserve(bytes + 4096);
    files = 0;
    char line[160];
    while (text.size() + entries.size() < bytes) {
        // Zero-padded: the sorted order the list is saved in.
        std::snprintf(line, sizeof line, "File%d=C:\\Projects\\Big Project\\Sources\\Module%07d\\Unit%07d.cpp\r\n",
                      files, files / 100, files);
        entries += line;
        ++files;
    }
    const std::string count = "Count=" + std::to_string(files) + "\r\n";
    text.insert(text.find(header) + header.size(), count + entries);
    return text;
}

std::string BigHelpConfiguration(const std::string& defaultFile, int entries) {
    std::ifstream in(defaultFile, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int fonts = entries * 4 / 10, colors = entries / 5, words = entries / 5;
    const int rules = entries - fonts - colors - words;
    auto section = [&](const std::string& name, const std::string& body) {
        const std::string head = "[" + name + "]";
        const size_t at = text.find(head);
        const size_t next = text.find("\n[", at + head.size());
        const size_t end = next == std::string::npos ? text.size() : next + 1;
        text.replace(at, end - at, head + "\r\n" + body + "\r\n");
    };
    std::string body = "Count=" + std::to_string(fonts) + "\r\n";
    for (int i = 0; i < fonts; ++i) body += "Font" + std::to_string(i) + "=fswiss Arial " + std::to_string(i) + "\r\n";
    section("RTFFonts", body);
    body = "Count=" + std::to_string(colors) + "\r\n";
    for (int i = 0; i < colors; ++i)
        body += "Color" + std::to_string(i) + "=\\red" + std::to_string(i % 256) + "\\green0\\blue255;\r\n";
    section("RTFColors", body);
    body.clear();
    for (int i = 0; i < words; ++i) body += "Text " + std::to_string(i) + "=Wort " + std::to_string(i) + "\r\n";
    section("Language", body);
    body.clear();
    for (int i = 0; i < rules; ++i) body += "RULE" + std::to_string(i) + "='\\b %s\\b0 '\r\n";
    section("Description Substitution", body);
    return text;
}

std::string BigHec(int entries) {
    std::string text = "; Mirvane Help Export Configuration\r\n;\r\n\r\n";
    for (int s = 0; s < entries / 1000; ++s) {
        text += "[Notes " + std::to_string(s) + "]\r\n";
        for (int i = 0; i < 1000; ++i) text += "Note" + std::to_string(i) + "=remark " + std::to_string(i) + "\r\n";
    }
    text += "[Help Generator]\r\nHelpTitle=Big Help\r\nConfigfile=C:\\Help\\big.cfg\r\nOutputfile=C:\\Help\\big.rtf\r\n"
            "ExtraTexts=C:\\Help\\Texts\r\nUseExtraTexts=1\r\n\r\nHelpCompiler=C:\\Tools\\hcw.exe\r\n"
            "HelpProject=C:\\Help\\big.hpj\r\nCompile=1\r\nDontCompress=0\r\nUseProject=1\r\nStartHelp=0\r\n";
    return text;
}

void Report(const char* what, double seconds, double target) {
    std::printf("  %-62s %8.3f s  (target < %.0f s)%s\n", what, seconds, target, seconds < target ? "" : "  MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string only = argc > 2 ? argv[2] : "";
    const auto runs = [&](const char* part) { return only.empty() || only == part; };
    char dir[] = "/tmp/mirvane-ini-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = dir;
    std::printf("INI files, best of %d rounds\n", rounds);

    if (runs("settings")) {
    int files = 0;
    const std::string project = folder + "/Big.bpr";
    const std::string settings = folder + "/Big.mvsettings";
    const std::string big = BigSettings(100u << 20, files);
    std::printf("\n100 MB project settings file: %.1f MB, %d excluded files\n", static_cast<double>(big.size()) / 1e6,
                files);
    size_t keys = 0;
    const double readAll = Seconds(
        [&] {
            keys = 0;
            TIniFile ini(settings);
            TStringList sections, names;
            ini.ReadSections(&sections);
            for (int s = 0; s < sections.Count(); ++s) {
                ini.ReadSection(sections[s], &names);
                for (int k = 0; k < names.Count(); ++k) keys += ini.ReadString(sections[s], names[k], "").size() > 0;
            }
        },
        rounds, Fresh(settings, big));
    Report("every key read one by one through TIniFile", readAll, 5);
    std::printf("  (%zu non-empty values)\n", keys);
    int excluded = 0;
    const double openSaveClose = Seconds(
        [&] {
            TCurrentProjectSettings projectSettings;
            projectSettings.Load(project);
            excluded = projectSettings.ExcludeList->Count();
            projectSettings.Save();
            projectSettings.Reset();
        },
        rounds, Fresh(settings, big));
    std::printf("  %-62s %8.3f s  (%d files excluded)\n", "project open, save and close (Load, Save, Reset)",
                openSaveClose, excluded);
    }

    if (runs("config")) {
    const std::string defaults = folder + "/default.cfg";
    WriteDefaultHelpGeneratorFile(defaults);
    const std::string cfg = folder + "/big.cfg";
    const std::string cfgText = BigHelpConfiguration(defaults, 100000);
    WriteText(cfg, cfgText);
    std::printf("\nHelp generator configuration of 100,000 entries: %.1f MB\n",
                static_cast<double>(fs::file_size(cfg)) / 1e6);
    size_t fonts = 0;
    const double config = Seconds(
        [&] {
            THelpGeneratorConfig c;
            ReadHelpGeneratorConfig(cfg, c);
            fonts = c.Prolog.size();
        },
        rounds, Fresh(cfg, cfgText));
    Report("read by the export's reader (ReadHelpGeneratorConfig)", config, 2);
    std::printf("  (prolog of %zu bytes)\n", fonts);
    }

    if (runs("hec")) {
    const std::string hec = folder + "/big.hec";
    const std::string hecText = BigHec(100000);
    WriteText(hec, hecText);
    std::printf("\nHelp export configuration of 100,000 entries: %.1f MB\n",
                static_cast<double>(fs::file_size(hec)) / 1e6);
    std::string title;
    const double export_ = Seconds(
        [&] {
            THelpExportConfiguration c;
            c.LoadFromFile(hec);
            title = c.HelpTitle;
        },
        rounds, Fresh(hec, hecText));
    Report("read by THelpExportConfiguration::LoadFromFile", export_, 2);
    std::printf("  (title \"%s\")\n", title.c_str());
    }

    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
