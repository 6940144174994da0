// Feeds arbitrary bytes to the domain file reader: a damaged file may be
// ignored or raise the model's file error, never crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ScratchFolder.h"
#include "core/model/ClassInfoFileError.h"
#include "core/model/ClassList.h"
#include "core/model/DomainList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = (mirvane::fuzz::ScratchFolder("domain-fuzz") / "In.domain").string();
    if (!mirvane::fuzz::WriteBytes(path, data, size)) return 0;
    TClasslist model;
    model.AddClass("TOne", 1);
    try {
        model.Domains->LoadFromFile(path);
    } catch (const EClassInfoFileError&) {
    }
    // Whatever was read must be consistent enough to save and free.
    TMemoryStream out;
    model.Domains->SaveToStream(&out, false);
    model.MarkFile("", 0);
    model.DeleteMarked(0, "");
    return 0;
}
