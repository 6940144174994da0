// A registry of its own for one test: a fresh folder named by
// MIRVANE_REGISTRY_DIR and an in-process store that starts empty. The
// previous setting comes back when the object goes.
#pragma once

#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "win/Registry.h"

#include <optional>
#include <string>

namespace mirvane::test {

class TestRegistry {
public:
    TestRegistry();
    ~TestRegistry();
    TestRegistry(const TestRegistry&) = delete;
    TestRegistry& operator=(const TestRegistry&) = delete;

    const std::string& Folder() const { return FFolder; }
    // The REGEDIT4 file of HKEY_CLASSES_ROOT, HKEY_CURRENT_USER or
    // HKEY_LOCAL_MACHINE.
    std::string HiveFile(HKEY root) const;
    // Makes changes to the hive fail with ERROR_ACCESS_DENIED, or lifts that.
    void DenyWrites(HKEY root, bool deny = true);
    // Forgets what the process holds and closes every key, as a restart
    // does; the files stay.
    void Restart();

private:
    TempDir FDir;
    std::string FFolder;
    std::optional<ScopedEnv> FRegistryDir;
};

}  // namespace mirvane::test
