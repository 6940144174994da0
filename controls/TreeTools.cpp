#include "controls/TreeTools.h"

#include <vector>

void ExpandParents(TTreeNode* Node, bool ExpandNode) {
    if (!Node) return;
    std::vector<TTreeNode*> chain;
    for (TTreeNode* p = Node->Parent(); p; p = p->Parent()) chain.push_back(p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->Expand(false);
    if (ExpandNode) Node->Expand(false);
}

int CountNodes(TTreeNode* Node) {
    if (!Node) return 0;
    int count = 0;
    // Depth first through the subtree, climbing back by parent links.
    for (TTreeNode* n = Node->GetFirstChild(); n;) {
        ++count;
        if (TTreeNode* child = n->GetFirstChild()) {
            n = child;
            continue;
        }
        while (n != Node && !n->GetNextSibling()) n = n->Parent();
        if (n == Node) break;
        n = n->GetNextSibling();
    }
    return count;
}

void* NodeData(TTreeNode* Node) { return Node ? Node->Data() : nullptr; }
