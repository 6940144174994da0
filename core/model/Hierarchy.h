// Turns a flat list of named items into a tree: every item becomes a node,
// hung under the node its item names as parent, or under the root. The
// class hierarchy window and the help export build the inheritance tree of
// a class list with TClassHierarchyNode.
//
// The flat list owns every node; Children only refer to them. Classes in an
// inheritance cycle hang under each other and are not reachable from Root,
// yet they are freed with the rest. Nothing here recurses: inheritance
// chains can be as deep as the model is long.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/Classes.h"

class TBaseHierarchy;
class TClassDescription;

class TBaseHierarchyNode : public TObject {
public:
    explicit TBaseHierarchyNode(TBaseHierarchy* AHierarchy);
    ~TBaseHierarchyNode() override;
    TBaseHierarchyNode(const TBaseHierarchyNode&) = delete;
    TBaseHierarchyNode& operator=(const TBaseHierarchyNode&) = delete;

    // The item's name; the base has none.
    virtual std::string GetName() const;
    virtual void SetData(TObject* Item);
    // Where the node hangs; the base answers the hierarchy's root. None, or
    // the node itself, means the root too.
    virtual TBaseHierarchyNode* GetParentNode();

    // Raises EListError for an index outside 0..ChildCount-1.
    TBaseHierarchyNode* GetChild(int Index) const;
    int ChildCount() const { return static_cast<int>(Children.size()); }
    void AddChild(TBaseHierarchyNode* Node);
    // Lets go of every child (the hierarchy's list frees them).
    void Clear();
    // Children sorted stably with Compare (CompareNodeNames when empty),
    // then theirs, all the way down.
    void SortChildren(const std::function<int(TBaseHierarchyNode*, TBaseHierarchyNode*)>& Compare);

    TBaseHierarchy* Hierarchy;             // not owned
    TBaseHierarchyNode* Parent = nullptr;  // not owned; none for the root
    std::vector<TBaseHierarchyNode*> Children;  // not owned
    TObject* Data = nullptr;               // the item, not owned
};

using TNodeCompare = std::function<int(TBaseHierarchyNode*, TBaseHierarchyNode*)>;
using TNodeFactory = std::function<std::unique_ptr<TBaseHierarchyNode>(TBaseHierarchy*)>;

// The default order: AnsiCompareText of the two names (a missing node
// counts as the empty name).
int CompareNodeNames(TBaseHierarchyNode* A, TBaseHierarchyNode* B);

// A class's node; its parent is the node of the class's ancestor name (the
// first listed ancestor, else the default ancestor).
class TClassHierarchyNode : public TBaseHierarchyNode {
public:
    explicit TClassHierarchyNode(TBaseHierarchy* AHierarchy) : TBaseHierarchyNode(AHierarchy) {}

    std::string GetName() const override;
    void SetData(TObject* Item) override;
    TBaseHierarchyNode* GetParentNode() override;

    TClassDescription* ClassDescription() const;
};

class TBaseHierarchy : public TObject {
public:
    TBaseHierarchy();
    ~TBaseHierarchy() override;
    TBaseHierarchy(const TBaseHierarchy&) = delete;
    TBaseHierarchy& operator=(const TBaseHierarchy&) = delete;

    // Root without children, every node freed.
    void Clear();
    // Raises EListError for an index outside 0..NodeCount-1.
    TBaseHierarchyNode* GetNode(int Index) const;
    int NodeCount() const { return static_cast<int>(Nodes.size()); }
    // Nodes sorted stably by CompareNodeNames.
    void SortNodes();
    // The node of that name (any case, AnsiCompareText), or none; of several
    // equal names the one the halving meets first.
    TBaseHierarchyNode* FindNode(const std::string& Name) const;
    // Binary search of the sorted Nodes; Index is the match or where the
    // name would go.
    bool SearchNode(const std::string& Name, int& Index) const;
    void SortChildren(const TNodeCompare& Compare);
    // One node per item (made by NodeClass), sorted by name and hung under
    // its parent; every Children list comes out in name order.
    void BuildHierarchy(const std::vector<TObject*>& Items, const TNodeFactory& NodeClass);
    template <class TNode>
    void BuildHierarchy(const std::vector<TObject*>& Items) {
        BuildHierarchy(Items, [](TBaseHierarchy* H) { return std::make_unique<TNode>(H); });
    }

    std::unique_ptr<TBaseHierarchyNode> Root;
    // Every node but the root; sorted by name after a build.
    std::vector<std::unique_ptr<TBaseHierarchyNode>> Nodes;
};
