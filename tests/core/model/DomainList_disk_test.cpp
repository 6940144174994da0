#include "core/model/DomainList.h"

#include <gtest/gtest.h>

#include "core/model/ClassList.h"
#include "support/FailingDisk.h"
#include "support/TempDir.h"

namespace {

TEST(DomainFileOnAFailingDisk, ASaveKeepsTheOldFile) {
    mirvane::test::TempDir dir;
    const std::string name = dir.file("Project1.domain");
    TClasslist model;
    for (const char* domain : {"Alpha", "Beta", "Gamma"}) {
        TDomain* d = model.Domains->AddDomain(domain);
        for (int i = 0; i < 20; ++i) d->AddMemberName(std::string("T") + domain + std::to_string(i));
    }
    mirvane::test::ExpectFileSaveSurvivesFailingDisk({
        dir.str(),
        name,
        [&] {
            TClasslist old;
            old.Domains->AddDomain("Old")->AddMemberName("TKept");
            old.Domains->SaveToFile(name);
        },
        [&] {
            return mirvane::test::SavesOrRaises<EFCreateError>([&] { model.Domains->SaveToFile(name); },
                                                               mirvane::test::ExpectedSaveError(name));
        },
    });
}

}  // namespace
