// Feeds arbitrary bytes to the class-information reader: a damaged file
// raises the model's file error and never crashes, hangs or leaks, and
// whatever was read is consistent enough to save, sweep and free.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/model/ClassInfoFile.h"
#include "core/model/ClassList.h"
#include "core/model/FilesList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    TMemoryStream in;
    if (size > 0) in.Write(data, static_cast<int32_t>(size));
    in.SetPosition(0);
    TClasslist model;
    TFilesList files;
    bool loaded = true;
    try {
        LoadClassInfoStream(&in, &model, &files);
    } catch (const EClassInfoFileError& e) {
        loaded = false;
        if (e.Kind > 2) __builtin_trap();
    }
    TMemoryStream out;
    SaveClassInfoStream(&out, &model, &files);
    if (loaded) {
        // Once written by the writer, a model reads back and writes the same
        // bytes again (the first pass may still merge what a damaged file
        // held twice).
        auto roundTrip = [](TMemoryStream& from, TMemoryStream& to) {
            from.SetPosition(0);
            TClasslist m;
            TFilesList f;
            LoadClassInfoStream(&from, &m, &f);
            SaveClassInfoStream(&to, &m, &f);
        };
        TMemoryStream second;
        TMemoryStream third;
        roundTrip(out, second);
        roundTrip(second, third);
        if (second.Size() != third.Size() ||
            std::memcmp(second.Memory(), third.Memory(), static_cast<size_t>(second.Size())) != 0)
            __builtin_trap();
    }
    model.MarkFile("", 0);
    model.DeleteMarked(0, "");
    files.Clear();
    return 0;
}
