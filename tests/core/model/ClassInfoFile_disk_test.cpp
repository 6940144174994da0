#include "core/model/ClassInfoFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/model/ClassList.h"
#include "core/model/DomainList.h"
#include "core/model/FilesList.h"
#include "support/FailingDisk.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

void Fill(TClasslist& model, TFilesList& files, const std::string& prefix, int classes) {
    files.AddFile("C:\\Proj\\" + prefix + ".h");
    model.Description = prefix + " classes";
    for (int i = 0; i < classes; ++i) {
        TClassDescription* c = model.AddClass(prefix + std::to_string(i), 1);
        c->SetFileName("C:\\Proj\\" + prefix + ".h");
        c->Methods->AddMethod("Run", nullptr, mkProcedure, vsPublic, "");
    }
    model.Domains->AddDomain(prefix)->AddMemberName(prefix + "0");
}

// The external model's file, by its drive path as the settings give it.
TEST(ClassInfoFileOnAFailingDisk, ASaveKeepsTheOldFile) {
    mirvane::test::TempDir dir;
    mirvane::test::ScopedEnv drives("MIRVANE_DRIVE_ROOT", dir.str());
    std::filesystem::create_directories(dir.path() / "c" / "Proj");
    const std::string name = "C:\\Proj\\External.cinfo";
    TClasslist model;
    TFilesList files;
    Fill(model, files, "TNew", 40);
    mirvane::test::ExpectFileSaveSurvivesFailingDisk({
        dir.str(),
        dir.file("c/Proj/External.cinfo"),
        [&] {
            TClasslist old;
            TFilesList oldFiles;
            Fill(old, oldFiles, "TOld", 3);
            SaveClassInfoFile(name, &old, &oldFiles);
        },
        [&] {
            return mirvane::test::SavesOrRaises<EFCreateError>([&] { SaveClassInfoFile(name, &model, &files); },
                                                               mirvane::test::ExpectedSaveError(name));
        },
    });
}

}  // namespace
