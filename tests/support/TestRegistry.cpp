#include "support/TestRegistry.h"

#include "win/RegistryStore.h"

#include <cstdlib>
#include <stdexcept>

namespace mirvane::test {

namespace {

reg::Hive HiveOf(HKEY root) {
    reg::Hive hive;
    if (!reg::HiveOfRoot(root, hive)) throw std::invalid_argument("not a predefined registry key");
    return hive;
}

}  // namespace

TestRegistry::TestRegistry() : FFolder(FDir.file("registry")), FRegistryDir(std::in_place, "MIRVANE_REGISTRY_DIR", FFolder) {
    reg::ResetRegistryStore();
}

TestRegistry::~TestRegistry() {
    FRegistryDir.reset();
    reg::ResetRegistryStore();
}

std::string TestRegistry::HiveFile(HKEY root) const { return FFolder + "/" + reg::HiveName(HiveOf(root)) + ".reg"; }

void TestRegistry::DenyWrites(HKEY root, bool deny) { reg::DenyRegistryWrites(HiveOf(root), deny); }

void TestRegistry::Restart() { reg::ResetRegistryStore(); }

}  // namespace mirvane::test
