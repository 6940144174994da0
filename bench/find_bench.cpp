// The find dialog's search over a large model: N classes with three
// fields and three methods each, every tenth class matching, the list
// shown on screen. The search pumps the message queue once per class and
// member and adds a row per match, so the time per class should stay flat
// as N grows: an empty queue is processed in constant time, a count label
// change repaints the label alone and the list paints its visible rows.
#include <benchmark/benchmark.h>

#include <string>

#include "core/model/ClassList.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/MethodDescriptionList.h"
#include "views/FindDLG.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

void Fill(TClasslist& Model, int N) {
    for (int i = 0; i < N; ++i) {
        const std::string name = (i % 10 == 0 ? "TShape" : "TClass") + std::to_string(i);
        TClassDescription* c = Model.AddClass(name, lgCpp);
        c->SetFileName("/src/Unit" + std::to_string(i / 50) + ".h");
        for (int f = 0; f < 3; ++f) c->Fields->AddField("FValue" + std::to_string(f), lgCpp, vsPrivate, "int");
        for (int m = 0; m < 3; ++m) c->Methods->AddMethod("Method" + std::to_string(m), nullptr, mkProcedure, vsPublic, "void");
    }
}

void BM_FindOverClasses(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TClasslist model;
    Fill(model, n);
    TFindDLG* dialog = mirvane::Make<TFindDLG>(Application);
    dialog->Prepare(nullptr, &model, "", nullptr);
    for (TCheckBox* c : {dialog->ShowClassesCHB, dialog->ShowFieldsCHB, dialog->ShowMethodsCHB, dialog->ShowRoutinesCHB})
        c->SetChecked(true);
    dialog->Show();
    Application->ProcessMessages();
    dialog->FindCOB->SetText("Shape");
    int rows = 0;
    for (auto _ : state) {
        dialog->FindNowClick();
        Application->ProcessMessages();
        rows = dialog->ResultList->Items()->Count();
    }
    if (rows != n / 10) state.SkipWithError("the search missed matches");
    state.counters["classes"] = n;
    // Seconds per class (printed with its unit prefix: "u" is microseconds).
    state.counters["per_class"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    dialog->Free();
}
BENCHMARK(BM_FindOverClasses)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
