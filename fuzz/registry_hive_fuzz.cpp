// Feeds arbitrary bytes to the hive reader as the text of a hive file.
// A damaged text is rejected with the store's error, naming the file and a
// line of the text; never a crash, a hang or another exception. A text that
// reads is written again, and the written text reads back to the same keys
// and values, and is written the same way a second time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "win/RegistryStore.h"

namespace {

using mirvane::reg::ERegistryFileError;
using mirvane::reg::Hive;
using mirvane::reg::RegKey;

const char* const kFileName = "/fuzz/HKEY_CURRENT_USER.reg";

// Line breaks as the reader counts them: CR LF, LF or CR each make one.
int LineCount(const std::string& text) {
    int lines = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (text[i] == '\r' || text[i] == '\n') ++lines;
    }
    if (!text.empty() && text.back() != '\r' && text.back() != '\n') ++lines;
    return lines;
}

// Compares iteratively: a deep tree must not overflow the checker's stack.
bool SameTree(const RegKey& a, const RegKey& b) {
    std::vector<std::pair<const RegKey*, const RegKey*>> todo{{&a, &b}};
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        if (x->Name != y->Name || x->Folded != y->Folded) return false;
        if (x->Values.size() != y->Values.size() || x->SubKeys.size() != y->SubKeys.size()) return false;
        for (size_t i = 0; i < x->Values.size(); ++i) {
            const auto& v = x->Values[i];
            const auto& w = y->Values[i];
            if (v.Name != w.Name || v.Folded != w.Folded || v.Type != w.Type || v.Data != w.Data) return false;
            // Names are unique by folding, and the lookup index agrees with the list.
            if (x->FindValue(v.Name) != &v || y->FindValue(w.Name) != &w) return false;
        }
        for (size_t i = 0; i < x->SubKeys.size(); ++i) {
            if (i > 0 && !(x->SubKeys[i - 1]->Folded < x->SubKeys[i]->Folded)) return false;
            todo.emplace_back(x->SubKeys[i].get(), y->SubKeys[i].get());
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<RegKey> root;
    try {
        root = mirvane::reg::ParseHiveText(text, Hive::CurrentUser, kFileName);
    } catch (const ERegistryFileError& e) {
        if (e.FileName() != kFileName) std::abort();
        if (e.Line() < 1 || e.Line() > std::max(1, LineCount(text))) std::abort();
        if (e.Message().find(kFileName) == std::string::npos) std::abort();
        return 0;
    }
    if (!root) std::abort();

    const std::string written = mirvane::reg::HiveText(*root, Hive::CurrentUser);
    std::unique_ptr<RegKey> again;
    try {
        again = mirvane::reg::ParseHiveText(written, Hive::CurrentUser, kFileName);
    } catch (const ERegistryFileError&) {
        std::abort();  // the store wrote a file it cannot read
    }
    if (!SameTree(*root, *again)) std::abort();
    if (mirvane::reg::HiveText(*again, Hive::CurrentUser) != written) std::abort();
    return 0;
}
