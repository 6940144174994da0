// Small helpers over tree nodes. A missing node is fine everywhere: the
// helpers do nothing or answer none. Inheritance trees can be thousands of
// levels deep, so nothing here recurses.
#pragma once

#include "vcl/ComCtrls.h"

// Expands the node's ancestors from the top down (each one level only),
// and the node itself when ExpandNode.
void ExpandParents(TTreeNode* Node, bool ExpandNode);
// Every node below Node (children, their children, ...), Node not counted.
int CountNodes(TTreeNode* Node);
// The node's data, none for a missing node.
void* NodeData(TTreeNode* Node);

// The node's data when it is an object of class T or of a class derived
// from it, else none. The add-in's trees keep objects (a TObject) or
// nothing as node data.
template <class T>
T* NodeDataAs(TTreeNode* Node) {
    return dynamic_cast<T*>(static_cast<TObject*>(NodeData(Node)));
}
