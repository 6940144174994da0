// Feeds arbitrary bytes to the INI text behind the INI file objects, then
// changes every section and key it found. The text as read comes back byte
// for byte; every listed key reads; and after the changes, which keep the
// parsed text and its key index in step, the text reads exactly as the same
// bytes parsed afresh, with the values written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "win/Profile.h"

using mirvane::profile::IniText;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// What a reader sees of the text: sections, their keys and values.
std::string View(const IniText& t) {
    std::string out;
    for (const std::string& s : t.SectionNames()) {
        out += "[" + s + "]\n";
        for (const std::string& k : t.KeyNames(s)) {
            std::string v;
            Check(t.ReadValue(s, k, v));
            out += k + "=" + v + "\n";
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    IniText text(bytes);
    Check(text.Text() == bytes);
    View(text);

    const std::vector<std::string> sections = text.SectionNames();
    int n = 0;
    for (size_t i = 0; i < sections.size() && i < 8; ++i) {
        const std::string& s = sections[i];
        if (!mirvane::profile::CanHoldSection(s)) continue;
        const std::vector<std::string> keys = text.KeyNames(s);
        for (size_t j = 0; j < keys.size() && j < 8; ++j, ++n) {
            if (!mirvane::profile::CanHoldKey(keys[j])) continue;
            if (n % 3 == 2) {
                text.DeleteKey(s, keys[j]);
                std::string v;
                Check(!text.ReadValue(s, keys[j], v));
            } else {
                const std::string value = "v" + std::to_string(n);
                text.WriteValue(s, keys[j], value);
                std::string v;
                Check(text.ReadValue(s, keys[j], v) && v == value);
            }
        }
        const std::string added = "Added" + std::to_string(i);
        text.WriteValue(s, added, "new");
        if (i % 4 == 3) {
            text.DeleteSection(s);
            Check(!text.HasSection(s));
        }
    }
    text.WriteValue("Fuzz Section", "Key", "value");
    std::string v;
    Check(text.ReadValue("fuzz section", "KEY", v) && v == "value");

    const IniText fresh(text.Text());
    Check(fresh.Text() == text.Text());
    Check(View(fresh) == View(text));
    return 0;
}
