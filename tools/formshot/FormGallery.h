// The forms formshot can build by name. A unit that has a form to show
// registers a builder at start-up:
//
//     [[maybe_unused]] static const bool registered = mirvane::gallery::RegisterForm(
//         "setup.welcome", "the first page of the setup wizard",
//         [](TComponent* Owner) { return mirvane::Make<TWelcomeForm>(Owner); });
//
// A builder makes the form with its content, not shown; formshot shows it,
// runs the queue so it is laid out and painted, and takes its picture. An
// entry may also act on the painted form just before the picture (what a
// drag in progress draws over it).
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "vcl/Forms.h"

namespace mirvane::gallery {

using FormBuilder = std::function<TCustomForm*(TComponent* Owner)>;
using FormAction = std::function<void(TCustomForm* Form)>;

struct GalleryEntry {
    std::string Name;
    std::string Description;
    FormBuilder Build;
    FormAction BeforePicture;  // may be empty
    // The entry whose form this one shows on another of its pages (the
    // form is the same, its hidden pages included); empty for a form of
    // its own. The layout check walks every page of that entry's form.
    std::string PageOf;
};

// Every registered form, sorted by name.
inline std::vector<GalleryEntry>& Forms() {
    static std::vector<GalleryEntry> forms;
    return forms;
}

// Adds a form; false (and nothing changes) when the name is taken or empty.
inline bool RegisterForm(const std::string& Name, const std::string& Description, FormBuilder Build,
                         FormAction BeforePicture = nullptr, const std::string& PageOf = std::string()) {
    auto& forms = Forms();
    if (Name.empty() || !Build) return false;
    auto at = std::lower_bound(forms.begin(), forms.end(), Name,
                               [](const GalleryEntry& e, const std::string& n) { return e.Name < n; });
    if (at != forms.end() && at->Name == Name) return false;
    forms.insert(at, GalleryEntry{Name, Description, std::move(Build), std::move(BeforePicture), PageOf});
    return true;
}

// Adds a picture of another page of the form of the entry PageOf.
inline bool RegisterPage(const std::string& Name, const std::string& Description, const std::string& PageOf,
                         FormBuilder Build) {
    return !PageOf.empty() && PageOf != Name && RegisterForm(Name, Description, std::move(Build), nullptr, PageOf);
}

// The entry of a name, or null.
inline const GalleryEntry* FindForm(const std::string& Name) {
    for (const GalleryEntry& e : Forms())
        if (e.Name == Name) return &e;
    return nullptr;
}

}  // namespace mirvane::gallery
