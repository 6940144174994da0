// Filling a tree view with N top-level nodes and re-syncing it in place the
// way the class view does after a parse (insert before, move after, delete),
// inside one update bracket. The time per node should stay flat as N grows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"

namespace {

struct Tree {
    TForm* form = mirvane::Make<TForm>(Application);
    TTreeView* view = new TTreeView(form);
    Tree() { view->SetParent(form); }
    ~Tree() { form->Free(); }
};

void Fill(TTreeView* view, int n, std::vector<TTreeNode*>& nodes) {
    view->Items()->BeginUpdate();
    TTreeNode* root = view->Items()->Add(nullptr, "Classes");
    TTreeNode* prev = nullptr;
    nodes.clear();
    nodes.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // After the previous node: in front of its next sibling, or last.
        TTreeNode* node = prev == nullptr                  ? view->Items()->AddChildFirst(root, "TClass" + std::to_string(i))
                          : prev->GetNextSibling() != nullptr ? view->Items()->Insert(prev->GetNextSibling(), "TClass" + std::to_string(i))
                                                             : view->Items()->AddChild(root, "TClass" + std::to_string(i));
        node->SetHasChildren(true);
        nodes.push_back(node);
        prev = node;
    }
    view->Items()->EndUpdate();
}

void BM_FillTree(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    Tree tree;
    std::vector<TTreeNode*> nodes;
    for (auto _ : state) {
        Fill(tree.view, n, nodes);
        state.PauseTiming();
        tree.view->Items()->Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ResyncTree(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    Tree tree;
    std::vector<TTreeNode*> nodes;
    Fill(tree.view, n, nodes);
    for (auto _ : state) {
        TTreeNodes* items = tree.view->Items();
        items->BeginUpdate();
        // Every node's caption set again, every tenth moved after its
        // successor and back (the routines-node move), every hundredth
        // deleted and re-inserted in front of its old successor.
        for (int i = 0; i + 1 < n; ++i) {
            TTreeNode* node = nodes[static_cast<size_t>(i)];
            node->SetText(node->Text());
            if (i % 10 == 0) {
                TTreeNode* next = node->GetNextSibling();
                node->MoveTo(next, naAdd);
                next->MoveTo(node, naAdd);
                node->MoveTo(next, naInsert);
                benchmark::DoNotOptimize(node->GetPrev());
            }
            if (i % 100 == 50) {
                TTreeNode* next = node->GetNextSibling();
                std::string text = node->Text();
                node->Delete();
                nodes[static_cast<size_t>(i)] = items->Insert(next, text);
            }
        }
        items->EndUpdate();
        benchmark::DoNotOptimize(tree.view->TopItem());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_FillTree)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResyncTree)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
