// The simulated IDE for one test: a registry of its own, a drive root and a
// copy of the example project in a fresh folder, and a host on them. The
// global ToolServices points at the host's while the fixture lives (the
// add-in's units reach the IDE through it). Experts load only when the test
// asks: it registers them first (AddExpert) and then starts the host.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "idehost/IdeHost.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"

namespace mirvane::test {

class HostFixture {
public:
    // Start: the host starts at once (without experts unless Options ask).
    explicit HostFixture(bool Start = true, idehost::HostOptions Options = NoExperts());
    ~HostFixture();
    HostFixture(const HostFixture&) = delete;
    HostFixture& operator=(const HostFixture&) = delete;

    static idehost::HostOptions NoExperts();

    idehost::TIdeHost& Host() { return *FHost; }
    TestRegistry& Registry() { return FRegistry; }
    // The copy of examples/ and files below it ("Shapes/Shapes.h").
    const std::string& ProjectFolder() const { return FProjectFolder; }
    std::string ProjectFile() const { return File("Sketchpad.bpr"); }
    std::string File(const std::string& Relative) const;
    const TempDir& Dir() const { return FDir; }
    // Where drive paths ("C:\x") of the test land: <Dir>/drives/c/x.
    std::string DriveRoot() const { return FDir.file("drives"); }

    // Adds a value under "<IDE key>\Experts" in HKEY_CURRENT_USER.
    void AddExpert(const std::string& ValueName, const std::string& LibraryPath);
    // A library built with the tests (bin/lib<Name>.so).
    static std::string TestLibrary(const std::string& Name);
    void Start();
    // Shuts the host down (the destructor does it otherwise).
    void Shutdown();

private:
    TestRegistry FRegistry;
    TempDir FDir;
    std::string FProjectFolder;
    std::optional<ScopedEnv> FDriveRoot;
    std::unique_ptr<idehost::TIdeHost> FHost;
};

}  // namespace mirvane::test
