#include "core/model/Hierarchy.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <unordered_set>

#include "core/model/ClassDescription.h"

// ---------------------------------------------------------------------------
// TBaseHierarchyNode

TBaseHierarchyNode::TBaseHierarchyNode(TBaseHierarchy* AHierarchy) : Hierarchy(AHierarchy) {}

TBaseHierarchyNode::~TBaseHierarchyNode() = default;

std::string TBaseHierarchyNode::GetName() const { return {}; }

void TBaseHierarchyNode::SetData(TObject* Item) { Data = Item; }

TBaseHierarchyNode* TBaseHierarchyNode::GetParentNode() { return Hierarchy ? Hierarchy->Root.get() : nullptr; }

TBaseHierarchyNode* TBaseHierarchyNode::GetChild(int Index) const {
    if (Index < 0 || Index >= ChildCount()) throw EListError(Format("List index out of bounds (%d)", Index));
    return Children[static_cast<size_t>(Index)];
}

void TBaseHierarchyNode::AddChild(TBaseHierarchyNode* Node) { Children.push_back(Node); }

void TBaseHierarchyNode::Clear() {
    for (TBaseHierarchyNode* child : Children)
        if (child->Parent == this) child->Parent = nullptr;
    Children.clear();
}

namespace {

// Sorts one list stably, each name asked once.
void SortByCompare(std::vector<TBaseHierarchyNode*>& List, const TNodeCompare& Compare) {
    if (List.size() < 2) return;
    if (Compare) {
        std::stable_sort(List.begin(), List.end(),
                         [&Compare](TBaseHierarchyNode* A, TBaseHierarchyNode* B) { return Compare(A, B) < 0; });
        return;
    }
    std::vector<std::string> names;
    names.reserve(List.size());
    for (TBaseHierarchyNode* n : List) names.push_back(n ? n->GetName() : std::string());
    std::vector<size_t> order(List.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&names](size_t A, size_t B) { return AnsiCompareText(names[A], names[B]) < 0; });
    std::vector<TBaseHierarchyNode*> sorted;
    sorted.reserve(List.size());
    for (size_t i : order) sorted.push_back(List[i]);
    List.swap(sorted);
}

}  // namespace

void TBaseHierarchyNode::SortChildren(const TNodeCompare& Compare) {
    // A node inside a cycle reaches itself again: each node is sorted once.
    std::unordered_set<TBaseHierarchyNode*> seen{this};
    std::vector<TBaseHierarchyNode*> work{this};
    while (!work.empty()) {
        TBaseHierarchyNode* node = work.back();
        work.pop_back();
        SortByCompare(node->Children, Compare);
        for (TBaseHierarchyNode* child : node->Children)
            if (child && seen.insert(child).second) work.push_back(child);
    }
}

int CompareNodeNames(TBaseHierarchyNode* A, TBaseHierarchyNode* B) {
    return AnsiCompareText(A ? A->GetName() : std::string(), B ? B->GetName() : std::string());
}

// ---------------------------------------------------------------------------
// TClassHierarchyNode

std::string TClassHierarchyNode::GetName() const {
    TClassDescription* c = ClassDescription();
    return c ? c->Name : std::string();
}

void TClassHierarchyNode::SetData(TObject* Item) { TBaseHierarchyNode::SetData(Item); }

TBaseHierarchyNode* TClassHierarchyNode::GetParentNode() {
    TClassDescription* c = ClassDescription();
    if (!c || !Hierarchy) return nullptr;
    return Hierarchy->FindNode(c->GetAncestorName());
}

TClassDescription* TClassHierarchyNode::ClassDescription() const { return dynamic_cast<TClassDescription*>(Data); }

// ---------------------------------------------------------------------------
// TBaseHierarchy

TBaseHierarchy::TBaseHierarchy() : Root(std::make_unique<TBaseHierarchyNode>(this)) {}

TBaseHierarchy::~TBaseHierarchy() { Clear(); }

void TBaseHierarchy::Clear() {
    Root->Clear();
    // The list owns every node, cycles included; freeing one node frees
    // nothing else, so this never recurses.
    Nodes.clear();
}

TBaseHierarchyNode* TBaseHierarchy::GetNode(int Index) const {
    if (Index < 0 || Index >= NodeCount()) throw EListError(Format("List index out of bounds (%d)", Index));
    return Nodes[static_cast<size_t>(Index)].get();
}

void TBaseHierarchy::SortNodes() {
    std::vector<std::pair<std::string, std::unique_ptr<TBaseHierarchyNode>>> named;
    named.reserve(Nodes.size());
    for (auto& n : Nodes) {
        std::string name = n->GetName();
        named.emplace_back(std::move(name), std::move(n));
    }
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& A, const auto& B) { return AnsiCompareText(A.first, B.first) < 0; });
    for (size_t i = 0; i < named.size(); ++i) Nodes[i] = std::move(named[i].second);
}

bool TBaseHierarchy::SearchNode(const std::string& Name, int& Index) const {
    bool found = false;
    // Unsigned halving, as the search was written; hi may go below lo.
    long long lo = 0;
    long long hi = static_cast<long long>(Nodes.size()) - 1;
    while (lo <= hi) {
        long long mid = static_cast<long long>((static_cast<unsigned long long>(lo) + static_cast<unsigned long long>(hi)) >> 1);
        int c = AnsiCompareText(Nodes[static_cast<size_t>(mid)]->GetName(), Name);
        if (c >= 0) {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                lo = mid;
            }
        } else {
            lo = mid + 1;
        }
    }
    Index = static_cast<int>(lo);
    return found;
}

TBaseHierarchyNode* TBaseHierarchy::FindNode(const std::string& Name) const {
    int index = 0;
    return SearchNode(Name, index) ? Nodes[static_cast<size_t>(index)].get() : nullptr;
}

void TBaseHierarchy::SortChildren(const TNodeCompare& Compare) { Root->SortChildren(Compare); }

void TBaseHierarchy::BuildHierarchy(const std::vector<TObject*>& Items, const TNodeFactory& NodeClass) {
    Clear();
    Nodes.reserve(Items.size());
    for (TObject* item : Items) {
        std::unique_ptr<TBaseHierarchyNode> node =
            NodeClass ? NodeClass(this) : std::make_unique<TBaseHierarchyNode>(this);
        if (!node) continue;
        node->Hierarchy = this;
        node->SetData(item);
        Nodes.push_back(std::move(node));
    }
    SortNodes();
    for (auto& owned : Nodes) {
        TBaseHierarchyNode* node = owned.get();
        TBaseHierarchyNode* parent = node->GetParentNode();
        if (!parent || parent == node) parent = Root.get();
        parent->AddChild(node);
        node->Parent = parent;
    }
}
