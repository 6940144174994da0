#include "controls/TreeTools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Gui.h"
#include "vcl/Forms.h"

namespace {

class Animal : public TObject {};
class Dog : public Animal {};
class Stone : public TObject {};

class TreeToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = mirvane::Make<TForm>(Application);
        tree = new TTreeView(form);
        tree->SetParent(form);
        tree->SetBounds(0, 0, 200, 200);
        tree->OnExpanding = [this](TObject*, TTreeNode* Node, bool&) { expanded.push_back(Node->Text()); };
    }
    void TearDown() override { mirvane::ResetApplication(); }
    TTreeNodes* Items() { return tree->Items(); }
    TForm* form = nullptr;
    TTreeView* tree = nullptr;
    std::vector<std::string> expanded;
};

TEST_F(TreeToolsTest, ExpandParentsOpensTheAncestorsFromTheTopOneLevelEach) {
    TTreeNode* root = Items()->Add(nullptr, "root");
    TTreeNode* a = Items()->AddChild(root, "a");
    TTreeNode* b = Items()->AddChild(a, "b");
    TTreeNode* c = Items()->AddChild(b, "c");
    Items()->AddChild(c, "d");
    TTreeNode* side = Items()->AddChild(root, "side");
    Items()->AddChild(side, "leaf");
    ExpandParents(c, false);
    EXPECT_EQ(expanded, (std::vector<std::string>{"root", "a", "b"}));
    EXPECT_FALSE(c->Expanded());
    EXPECT_FALSE(side->Expanded());
    EXPECT_TRUE(c->IsVisible());
    ExpandParents(c, true);
    EXPECT_TRUE(c->Expanded());
    ExpandParents(nullptr, true);
}

TEST_F(TreeToolsTest, CountNodesCountsEveryDescendant) {
    TTreeNode* leaf = Items()->Add(nullptr, "leaf");
    EXPECT_EQ(CountNodes(leaf), 0);
    TTreeNode* top = Items()->Add(nullptr, "top");
    for (const char* name : {"x", "y"}) Items()->AddChild(Items()->AddChild(top, name), "child");
    EXPECT_EQ(CountNodes(top), 4);
    // A sibling after the subtree is not counted.
    Items()->Add(nullptr, "after");
    EXPECT_EQ(CountNodes(top), 4);
    EXPECT_EQ(CountNodes(top->GetFirstChild()), 1);
    EXPECT_EQ(CountNodes(nullptr), 0);
}

TEST_F(TreeToolsTest, CountNodesAndExpandParentsWalkADeepChainWithoutRecursion) {
    constexpr int kLevels = 100000;
    Items()->BeginUpdate();
    TTreeNode* top = Items()->Add(nullptr, "0");
    TTreeNode* n = top;
    for (int i = 1; i < kLevels; ++i) n = Items()->AddChild(n, "n");
    Items()->EndUpdate();
    EXPECT_EQ(CountNodes(top), kLevels - 1);
    tree->OnExpanding = nullptr;
    ExpandParents(n, false);
    EXPECT_TRUE(n->IsVisible());
}

TEST_F(TreeToolsTest, NodeDataAsAnswersOnlyObjectsOfTheClass) {
    Dog dog;
    Stone stone;
    TTreeNode* withDog = Items()->AddObject(nullptr, "dog", &dog);
    TTreeNode* withStone = Items()->AddObject(nullptr, "stone", static_cast<TObject*>(&stone));
    TTreeNode* empty = Items()->Add(nullptr, "empty");
    EXPECT_EQ(NodeData(withDog), &dog);
    EXPECT_EQ(NodeData(nullptr), nullptr);
    EXPECT_EQ(NodeDataAs<Animal>(withDog), &dog);
    EXPECT_EQ(NodeDataAs<Dog>(withDog), &dog);
    EXPECT_EQ(NodeDataAs<Stone>(withDog), nullptr);
    EXPECT_EQ(NodeDataAs<Animal>(withStone), nullptr);
    EXPECT_EQ(NodeDataAs<Animal>(empty), nullptr);
    EXPECT_EQ(NodeDataAs<Animal>(nullptr), nullptr);
}

}  // namespace
