// The class model at project scale: 100,000 classes, each with 10 methods
// of two parameters and 10 fields, over 1,000 files, with two window slots
// and records on every object. Prints classes added per second, lookups
// per second, the model saved to and loaded from a class-information file
// (MB/s and model objects per second), a parse-run style re-mark of every
// file with a sweep of half the model (members per second), and resident
// bytes per member.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/model/ClassInfoFile.h"
#include "core/model/ClassList.h"
#include "core/model/FilesList.h"

namespace {

constexpr int kClasses = 100000;
constexpr int kMembers = 10;
constexpr int kFiles = 1000;

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long ResidentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

std::string ClassName(int i) { return "TClass" + std::to_string(i); }  // at most 11 characters
std::string FileOf(int i) { return "C:\\project\\src\\unit" + std::to_string(i % kFiles) + ".cpp"; }

void AddMembers(TClassDescription* c, const TParameterList& params) {
    for (int m = 0; m < kMembers; ++m) {
        c->Methods->AddMethod("Method" + std::to_string(m), &params, mkFunction, vsPublic, "int");
        c->Fields->AddField("FField" + std::to_string(m), 1, vsPrivate, "int");
    }
}

void Touch(TRepObject* o, int s1, int s2) {
    o->Representations()->GetRepresentation(s1)->State = 1;
    o->Representations()->GetRepresentation(s2)->State = 2;
}

// The ".cinfo" round of the whole model: saved to memory and to a file,
// loaded from memory and from the file.
struct ClassInfoFigures {
    double Bytes = 0;
    long Objects = 0;  // classes, methods and fields
    double Save = 0;
    double SaveFile = 0;
    double Load = 0;
    double LoadFile = 0;
};

ClassInfoFigures MeasureClassInfo(TClasslist* model) {
    ClassInfoFigures r;
    TFilesList files;
    for (int f = 0; f < kFiles; ++f) files.AddFile(FileOf(f));
    r.Objects = model->TotalCount();

    TMemoryStream saved;
    double t0 = Seconds();
    SaveClassInfoStream(&saved, model, &files);
    double t1 = Seconds();
    r.Save = t1 - t0;
    r.Bytes = static_cast<double>(saved.Size());

    char folder[] = "/tmp/mirvane-bench-XXXXXX";
    if (!mkdtemp(folder)) return r;
    const std::string file = std::string(folder) + "/external.cinfo";
    t0 = Seconds();
    SaveClassInfoFile(file, model, &files);
    r.SaveFile = Seconds() - t0;

    {
        saved.SetPosition(0);
        TClasslist loaded;
        TFilesList loadedFiles;
        t0 = Seconds();
        LoadClassInfoStream(&saved, &loaded, &loadedFiles);
        r.Load = Seconds() - t0;
        if (loaded.TotalCount() != r.Objects)
            std::printf("cinfo load: %d objects, not %ld\n", loaded.TotalCount(), r.Objects);
    }
    {
        TClasslist loaded;
        TFilesList loadedFiles;
        t0 = Seconds();
        LoadClassInfoFile(file, &loaded, &loadedFiles);
        r.LoadFile = Seconds() - t0;
    }
    std::remove(file.c_str());
    rmdir(folder);
    return r;
}

}  // namespace

int main() {
    std::mt19937 rng(12345);
    std::vector<int> order(kClasses);
    for (int i = 0; i < kClasses; ++i) order[static_cast<size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), rng);

    TParameterList params(1);
    params.ParseText("int aValue, char* aName");
    int s1 = RepresentationManager()->AllocateSlot();
    int s2 = RepresentationManager()->AllocateSlot();

    long before = ResidentBytes();
    auto model = std::make_unique<TClasslist>();
    double t0 = Seconds();
    for (int i : order) {
        TClassDescription* c = model->AddClass(ClassName(i), 1);
        c->SetFileName(FileOf(i));
        AddMembers(c, params);
    }
    double t1 = Seconds();
    // Records on every object, as two open windows would make them.
    for (int i = 0; i < model->Count(); ++i) {
        TClassDescription* c = model->Items(i);
        Touch(c, s1, s2);
        for (int m = 0; m < c->Methods->Count(); ++m) Touch(c->Methods->Items(m), s1, s2);
        for (int f = 0; f < c->Fields->Count(); ++f) Touch(c->Fields->Items(f), s1, s2);
    }
    long after = ResidentBytes();
    const long members = static_cast<long>(kClasses) * kMembers * 2;

    // Lookups: a class, one of its methods and one of its fields.
    const int lookups = 300000;
    std::uniform_int_distribution<int> pick(0, kClasses - 1);
    int found = 0;
    double t2 = Seconds();
    for (int k = 0; k < lookups; ++k) {
        TClassDescription* c = model->FindClass(ClassName(pick(rng)));
        if (c && c->Methods->FindMethod("Method7") && c->Fields->FindField("FField3")) ++found;
    }
    double t3 = Seconds();

    const ClassInfoFigures cinfo = MeasureClassInfo(model.get());

    // A parse run: the project start marks everything stale, every file is
    // re-marked and half of its classes are found again; the sweep frees
    // the other half.
    double t4 = Seconds();
    model->Lock();
    model->MarkFile("", 0);
    for (int f = 0; f < kFiles; ++f) {
        std::string file = FileOf(f);
        model->MarkFile(file, 0);
        for (int i = f; i < kClasses; i += kFiles) {
            if (i % 2 != 0) continue;
            TClassDescription* c = model->AddClass(ClassName(i), 1);
            AddMembers(c, params);
        }
    }
    double t5 = Seconds();
    model->DeleteMarked(0, "");
    model->Unlock();
    double t6 = Seconds();

    std::printf("classes added:          %.0f per second (%d classes, %.2f s)\n", kClasses / (t1 - t0), kClasses,
                t1 - t0);
    std::printf("lookups:                %.0f per second (class + method + field, %d found)\n",
                lookups / (t3 - t2), found);
    std::printf("cinfo save:             %.0f MB/s, %.0f objects per second (%.1f MB, %.3f s; to a file %.3f s)\n",
                cinfo.Bytes / 1e6 / cinfo.Save, static_cast<double>(cinfo.Objects) / cinfo.Save, cinfo.Bytes / 1e6,
                cinfo.Save, cinfo.SaveFile);
    std::printf("cinfo load:             %.0f MB/s, %.0f objects per second (%ld objects, %.3f s; from a file %.3f s)\n",
                cinfo.Bytes / 1e6 / cinfo.Load, static_cast<double>(cinfo.Objects) / cinfo.Load, cinfo.Objects,
                cinfo.Load, cinfo.LoadFile);
    std::printf("re-mark and sweep:      %.0f members per second (re-mark %.3f s, sweep %.3f s, %d classes left)\n",
                static_cast<double>(members) / (t6 - t4), t5 - t4, t6 - t5, model->Count());
    std::printf("resident bytes/member:  %.0f (%ld members, %.1f MB)\n",
                static_cast<double>(after - before) / static_cast<double>(members), members,
                static_cast<double>(after - before) / 1e6);
    model.reset();
    RepresentationManager()->FreeSlot(s1);
    RepresentationManager()->FreeSlot(s2);
    return 0;
}
