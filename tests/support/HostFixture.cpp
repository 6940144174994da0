#include "support/HostFixture.h"

#include <cstdlib>
#include <filesystem>

#include "vcl/Forms.h"
#include "vcl/Registry.h"

namespace mirvane::test {

idehost::HostOptions HostFixture::NoExperts() {
    idehost::HostOptions options;
    options.LoadExperts = false;
    return options;
}

HostFixture::HostFixture(bool Start, idehost::HostOptions Options) {
    FDriveRoot.emplace("MIRVANE_DRIVE_ROOT", DriveRoot());
    namespace fs = std::filesystem;
    fs::path examples = fs::path(MIRVANE_FIXTURES).parent_path().parent_path() / "examples";
    FProjectFolder = FDir.file("Sketchpad");
    fs::copy(examples, FProjectFolder, fs::copy_options::recursive);
    if (Options.RootDir.empty()) Options.RootDir = "C:\\Program Files\\Borland\\CBuilder3";
    FHost = std::make_unique<idehost::TIdeHost>(std::move(Options));
    ::ToolServices = FHost->ToolServices();
    if (Start) FHost->Start();
}

HostFixture::~HostFixture() {
    Shutdown();
    FHost.reset();
    mirvane::ResetApplication();
    FDriveRoot.reset();
}

std::string HostFixture::File(const std::string& Relative) const { return FProjectFolder + "/" + Relative; }

void HostFixture::AddExpert(const std::string& ValueName, const std::string& LibraryPath) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey(FHost->Options().IdeKey + "\\Experts", true);
    reg.WriteString(ValueName, LibraryPath);
}

std::string HostFixture::TestLibrary(const std::string& Name) {
    // Appended in steps: see FixturePath.
    std::string path = MIRVANE_TEST_BIN;
    path.append("/lib").append(Name).append(".so");
    return path;
}

void HostFixture::Start() { FHost->Start(); }

void HostFixture::Shutdown() {
    if (!FHost) return;
    FHost->Shutdown();
}

}  // namespace mirvane::test
