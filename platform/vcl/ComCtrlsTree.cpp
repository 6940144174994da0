// The tree view: nodes in linked lists, rows laid out on demand, the native
// tree's mouse, keys and tooltip, painting in the Windows 95 look.
#include <atomic>
#include <algorithm>

#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "win/Resources.h"

namespace {

constexpr const char* kToolTipClass = "tooltips_class32";
// The longest text the tooltip's inline buffer holds, without the NUL.
constexpr size_t kTipChars = 79;
// Type-ahead: characters further apart than this start a new search.
constexpr DWORD kSearchPause = 1000;

// The tooltip window: shows its text on the info colours, and lets the
// mouse through to the window below, as a tooltip does.
LRESULT ToolTipWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_ERASEBKGND:
        // Returning 1 tells Windows the background is done. WM_PAINT fills the whole client area
        // itself, so a separate erase would only flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(h, &ps);
        if (dc != nullptr) {
            RECT r;
            GetClientRect(h, &r);
            FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
            FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
            std::string text = mirvane::GetWindowText(h);
            HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
            // The left inset of 2 matches the one DrawNode gives its label text, so a tip placed
            // at LabelLeft starts its text exactly where the label does.
            RECT t{r.left + 2, r.top, r.right - 1, r.bottom};
            DrawTextA(dc, text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            // The stock font is deselected again before EndPaint hands the device context back to
            // the system.
            SelectObject(dc, old);
            EndPaint(h, &ps);
        }
        return 0;
    }
    default:
        return DefWindowProcA(h, msg, wParam, lParam);
    }
}

void RegisterToolTipClass() {
    WNDCLASSA existing{};
    // CreateWnd calls this each time a window is made. A class that is already known under this
    // name is used as it is, which also makes repeated calls harmless.
    if (GetClassInfoA(nullptr, kToolTipClass, &existing)) return;
    WNDCLASSA wc{};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = ToolTipWndProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kToolTipClass;
    RegisterClassA(&wc);
}

bool CommonControls471() {
    DWORD major = mirvane::CommonControlsMajorVersion();
    // The minor number counts only within major version 4: 4.70 fails, while 4.71 and 5.0 pass.
    return major > 4 || (major == 4 && mirvane::CommonControlsMinorVersion() >= 71);
}

// A text pointer the tooltip can read (not a callback or a resource id).
bool IsTextPointer(const WCHAR* p) {
    // Resource ids are passed as pointers with a value below 0x10000, and the callback marker is a
    // special pointer value. Reading through either would fault, so both are sorted out before the
    // text is copied.
    return p != nullptr && p != LPSTR_TEXTCALLBACKW && reinterpret_cast<uintptr_t>(p) >= 0x10000;
}

}  // namespace

// ===========================================================================
// TTreeNode

TTreeNode::TTreeNode(TTreeNodes* AOwner) : FOwner(AOwner) {
    // The counter is shared by the nodes of all trees and is atomic, so two threads creating nodes
    // still get different serials. The first node gets 1.
    static std::atomic<uint64_t> next{0};
    FSerial = ++next;
}

TTreeNode::~TTreeNode() = default;

TCustomTreeView* TTreeNode::TreeView() const { return FOwner != nullptr ? FOwner->Owner() : nullptr; }

// Copies what the node shows and its FData pointer, not what that points to. The place in the
// tree, the children and the expanded state stay as they were. A source of another type goes to
// the base class.
void TTreeNode::Assign(TPersistent* Source) {
    auto* node = dynamic_cast<TTreeNode*>(Source);
    if (node == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    FText = node->FText;
    FData = node->FData;
    FImageIndex = node->FImageIndex;
    FSelectedIndex = node->FSelectedIndex;
    FStateIndex = node->FStateIndex;
    FOverlayIndex = node->FOverlayIndex;
    FHasChildren = node->FHasChildren;
    Changed();
}

// Leads to the view's NodeChanged, which marks the cached content width stale and asks for a
// repaint. A node without a view has nobody to tell.
void TTreeNode::Changed() {
    if (TCustomTreeView* tree = TreeView()) tree->NodeChanged(this);
}

void TTreeNode::SetText(const std::string& Value) {
    if (FText == Value) return;
    FText = Value;
    // A negative width means "not measured yet"; TextWidthOf measures again on the next layout.
    // The reset comes before the re-sort and the repaint below.
    FTextWidth = -1;
    TCustomTreeView* tree = TreeView();
    // In a sorted tree a new text can mean a new place among the siblings. A node under deletion
    // stays put, because DeleteNode is walking those very links.
    if (tree != nullptr && tree->SortsByText() && !FDeleting) tree->InsertSorted(this);
    Changed();
}

// The pointer isn't drawn, so no repaint is needed.
void TTreeNode::SetData(void* Value) { FData = Value; }

void TTreeNode::SetImageIndex(int Value) {
    // DrawNode runs OnGetImageIndex during painting. A handler that sets the same index again ends
    // here; without this test each paint would ask for the next one.
    if (FImageIndex == Value) return;
    FImageIndex = Value;
    Changed();
}

void TTreeNode::SetSelectedIndex(int Value) {
    if (FSelectedIndex == Value) return;
    FSelectedIndex = Value;
    Changed();
}

void TTreeNode::SetStateIndex(int Value) {
    if (FStateIndex == Value) return;
    FStateIndex = Value;
    Changed();
}

void TTreeNode::SetOverlayIndex(int Value) {
    if (FOverlayIndex == Value) return;
    FOverlayIndex = Value;
    Changed();
}

void TTreeNode::SetHasChildren(bool Value) {
    if (FHasChildren == Value) return;
    FHasChildren = Value;
    Changed();
}

void TTreeNode::SetExpanded(bool Value) {
    if (Value) Expand(false);
    else Collapse(false);
}

// Opens this node first and then, if asked, everything below it. A node whose expansion is refused
// stays closed, but the walk still goes through its children.
void TTreeNode::Expand(bool Recurse) {
    TCustomTreeView* tree = TreeView();
    if (tree == nullptr) return;
    tree->SetNodeExpanded(this, true);
    if (!Recurse) return;
    // Every node below, in tree order, each through the expansion events.
    for (TTreeNode* n = FFirstChild; n != nullptr;) {
        tree->SetNodeExpanded(n, true);
        // The first child is read after the expansion, so children that an OnExpanding handler has
        // just added are visited too.
        if (n->FFirstChild != nullptr) {
            n = n->FFirstChild;
            continue;
        }
        while (n != this && n->FNext == nullptr) n = n->FParent;
        // The climb ended at the starting node, so the subtree is done. Going on to FNext here
        // would run into this node's own siblings.
        if (n == this) break;
        n = n->FNext;
    }
}

// Closes from the top down with the same walk as Expand. The selection leaves the branch at the
// first step, when SetNodeExpanded closes this node.
void TTreeNode::Collapse(bool Recurse) {
    TCustomTreeView* tree = TreeView();
    if (tree == nullptr) return;
    tree->SetNodeExpanded(this, false);
    if (!Recurse) return;
    for (TTreeNode* n = FFirstChild; n != nullptr;) {
        tree->SetNodeExpanded(n, false);
        if (n->FFirstChild != nullptr) {
            n = n->FFirstChild;
            continue;
        }
        while (n != this && n->FNext == nullptr) n = n->FParent;
        if (n == this) break;
        n = n->FNext;
    }
}

bool TTreeNode::Selected() const {
    TCustomTreeView* tree = TreeView();
    return tree != nullptr && tree->Selected() == this;
}

// Passing false clears the selection only if this node holds it, so a node can't take away another
// one's selection.
void TTreeNode::SetSelected(bool Value) {
    TCustomTreeView* tree = TreeView();
    if (tree == nullptr) return;
    if (Value) tree->SetSelected(this);
    else if (tree->Selected() == this) tree->SetSelected(nullptr);
}

// The tree keeps no focus of its own per node: the focused node and the selected node are one and
// the same.
bool TTreeNode::Focused() const { return Selected(); }
void TTreeNode::SetFocused(bool Value) { SetSelected(Value); }

// Top-level nodes have the hidden root as FParent, and callers get null for it instead. Code that
// relinks nodes must use FParent, since it needs the root's child list.
TTreeNode* TTreeNode::Parent() const {
    if (FParent == nullptr || FOwner == nullptr || FParent == FOwner->FRoot.get()) return nullptr;
    return FParent;
}

// Steps through the whole tree, collapsed branches included: first child, else next sibling, else
// the next sibling of the nearest ancestor that has one. With A(A1, A2) and B the order is A, A1,
// A2, B.
TTreeNode* TTreeNode::GetNext() const {
    if (FFirstChild != nullptr) return FFirstChild;
    for (const TTreeNode* n = this; n != nullptr; n = n->Parent())
        if (n->FNext != nullptr) return n->FNext;
    return nullptr;
}

// The exact reverse of GetNext: from B in A(A1, A2), B it goes to the deepest last descendant of
// A, which is A2, and from A1 to A.
TTreeNode* TTreeNode::GetPrev() const {
    if (FPrev != nullptr) {
        TTreeNode* n = FPrev;
        while (n->FLastChild != nullptr) n = n->FLastChild;
        return n;
    }
    return Parent();
}

// "Visible" means here that the node has a row, even one scrolled out of view. The climb needn't
// check the ancestors for expansion, as IsVisible has already found them all open.
TTreeNode* TTreeNode::GetNextVisible() const {
    if (!IsVisible()) return nullptr;
    if (FExpanded && FFirstChild != nullptr) return FFirstChild;
    for (const TTreeNode* n = this; n != nullptr; n = n->Parent())
        if (n->FNext != nullptr) return n->FNext;
    return nullptr;
}

TTreeNode* TTreeNode::GetPrevVisible() const {
    if (!IsVisible()) return nullptr;
    if (FPrev != nullptr) {
        TTreeNode* n = FPrev;
        while (n->FExpanded && n->FLastChild != nullptr) n = n->FLastChild;
        return n;
    }
    return Parent();
}

// The node's own expanded state plays no part; only its ancestors count. A top-level node is
// therefore visible at any time.
bool TTreeNode::IsVisible() const {
    for (TTreeNode* p = Parent(); p != nullptr; p = p->Parent())
        if (!p->FExpanded) return false;
    return true;
}

// True for an ancestor at any distance, not just the direct parent, and false for the node itself.
bool TTreeNode::HasAsParent(TTreeNode* Value) const {
    if (Value == nullptr) return false;
    for (TTreeNode* p = Parent(); p != nullptr; p = p->Parent())
        if (p == Value) return true;
    return false;
}

TTreeNode* TTreeNode::Item(int Index) const {
    // FCount is the number of direct children, so this test lets the walk below follow FNext
    // without looking for null. The cost grows with the index; loops over all children do better
    // with the sibling links.
    if (Index < 0 || Index >= FCount) throw ETreeViewError(Format("List index out of bounds (%d)", Index));
    TTreeNode* n = FFirstChild;
    while (Index-- > 0) n = n->FNext;
    return n;
}

int TTreeNode::IndexOf(TTreeNode* Value) const {
    int i = 0;
    for (TTreeNode* n = FFirstChild; n != nullptr; n = n->FNext, ++i)
        if (n == Value) return i;
    return -1;
}

int TTreeNode::Level() const {
    int level = 0;
    for (TTreeNode* p = Parent(); p != nullptr; p = p->Parent()) ++level;
    return level;
}

int TTreeNode::Index() const {
    int i = 0;
    for (TTreeNode* n = FPrev; n != nullptr; n = n->FPrev) ++i;
    return i;
}

// Counts the nodes before this one in tree order, hidden ones included, so the result is the index
// TTreeNodes::Item takes for the same node.
int TTreeNode::AbsoluteIndex() const {
    int i = 0;
    for (TTreeNode* n = GetPrev(); n != nullptr; n = n->GetPrev()) ++i;
    return i;
}

void TTreeNode::Delete() {
    // An OnDeletion handler may call Delete on the node it is told about; the second call ends
    // here.
    if (FDeleting) return;
    FOwner->Delete(this);
}

void TTreeNode::DeleteChildren() {
    TCustomTreeView* tree = TreeView();
    if (tree != nullptr) tree->Items()->BeginUpdate();
    while (FFirstChild != nullptr) FOwner->DeleteNode(FFirstChild, tree != nullptr);
    // Set outright, because the flag may have been switched on by hand for a node without any
    // children, and then DeleteNode had no last child to react to.
    FHasChildren = false;
    FExpanded = false;
    if (tree != nullptr) tree->Items()->EndUpdate();
}

void TTreeNode::MoveTo(TTreeNode* Destination, TNodeAttachMode Mode) {
    if (Destination == this) {
        // Placing a node next to itself changes nothing. The child modes would make it its own
        // parent and are refused.
        if (Mode == naInsert || Mode == naAdd || Mode == naAddFirst) return;
        throw ETreeViewError("Cannot move a node below itself");
    }
    // A node moved into its own branch would cut that branch off in a ring. The test comes before
    // Unlink, so a refused move leaves the tree as it was.
    if (Destination != nullptr && Destination->HasAsParent(this))
        throw ETreeViewError("Cannot move a node below itself");
    // Taken now because Unlink clears FParent. It is null for a top-level node, as the root needs
    // no clean-up afterwards.
    TTreeNode* oldParent = Parent();
    // Unlinking comes before linking so that Link sees the sibling list without this node. With
    // naAddFirst, a node that is already first would otherwise be put in front of itself.
    FOwner->Unlink(this);
    FOwner->Link(this, Destination, Mode);
    // Checked after Link, so a node that moved within the same parent doesn't make that parent
    // look empty.
    if (oldParent != nullptr && oldParent->FCount == 0) {
        oldParent->FHasChildren = false;
        oldParent->FExpanded = false;
    }
    if (TCustomTreeView* tree = TreeView()) {
        tree->InvalidateRows();
        tree->NodeChanged(this);
    }
}

TRect TTreeNode::DisplayRect(bool TextOnly) const {
    TCustomTreeView* tree = TreeView();
    if (tree == nullptr) return TRect();
    auto* self = const_cast<TTreeNode*>(this);
    int row = tree->RowOf(self);
    // Only a node inside a collapsed branch has no row. A node that is scrolled away still gets a
    // rectangle: row 2 with top row 5 and a height of 16 has its top at -48.
    if (row < 0) return TRect();
    TCustomTreeView::RowLayout l = tree->Layout(self, row);
    if (TextOnly) return TRect(l.LabelLeft, l.Top, l.LabelRight, l.Top + tree->ItemHeight());
    return TRect(0, l.Top, tree->ClientWidth(), l.Top + tree->ItemHeight());
}

void TTreeNode::MakeVisible() {
    TCustomTreeView* tree = TreeView();
    if (tree == nullptr) return;
    std::vector<TTreeNode*> parents;
    for (TTreeNode* p = Parent(); p != nullptr; p = p->Parent()) parents.push_back(p);
    // Outermost parent first, so each one is already on show when its own expansion events run. If
    // a handler refuses, the node has no row and EnsureRowVisible does nothing.
    for (auto it = parents.rbegin(); it != parents.rend(); ++it)
        if (!(*it)->FExpanded) tree->SetNodeExpanded(*it, true);
    tree->EnsureRowVisible(this);
}

bool TTreeNode::AlphaSort() { return CustomSort(nullptr, 0); }

// Sorts the direct children only, unlike the method of this name on the tree view, which goes
// through all levels. A null SortProc selects the default comparison in SortChildren.
bool TTreeNode::CustomSort(TTVCompare SortProc, intptr_t Data) {
    TCustomTreeView* tree = TreeView();
    if (tree == nullptr) return false;
    tree->SortChildren(this, SortProc, Data, false);
    return true;
}

// ===========================================================================
// TTreeNodes

TTreeNodes::TTreeNodes(TCustomTreeView* AOwner)
    : FOwner(AOwner), FRoot(std::make_unique<TTreeNode>(this)) {
    // The hidden root holds the top-level nodes as its children, which lets Link, Unlink and the
    // sort treat all levels alike. Parent() keeps it from callers.
    FRoot->FExpanded = true;
}

TTreeNodes::~TTreeNodes() {
    while (FRoot->FFirstChild != nullptr) DeleteNode(FRoot->FFirstChild, false);
}

TTreeNode* TTreeNodes::GetFirstNode() const { return FRoot->FFirstChild; }

// The index runs over all nodes in tree order, collapsed ones included, and each call walks from
// the first node.
TTreeNode* TTreeNodes::Item(int Index) const {
    if (Index < 0 || Index >= FCount) throw ETreeViewError(Format("List index out of bounds (%d)", Index));
    TTreeNode* n = FRoot->FFirstChild;
    while (Index-- > 0) n = n->GetNext();
    return n;
}

// Puts a node that is not linked anywhere into its place and keeps the parent's child count. The
// list's own FCount is left to AttachNew and DeleteNode, as a move doesn't change it.
void TTreeNodes::Link(TTreeNode* Node, TTreeNode* Destination, TNodeAttachMode Mode) {
    TTreeNode* root = FRoot.get();
    TTreeNode* parent = root;
    TTreeNode* before = nullptr;  // insert in front of this; null: at the end
    switch (Mode) {
    // In this mode and naAddFirst the destination is a sibling: the node goes to the end or the
    // front of the list the destination is in. In the child modes the destination is the parent.
    case naAdd:
        parent = Destination != nullptr ? Destination->FParent : root;
        break;
    case naAddFirst:
        parent = Destination != nullptr ? Destination->FParent : root;
        before = parent->FFirstChild;
        break;
    case naAddChild:
        parent = Destination != nullptr ? Destination : root;
        break;
    case naAddChildFirst:
        parent = Destination != nullptr ? Destination : root;
        before = parent->FFirstChild;
        break;
    case naInsert:
        // Without a destination there is nothing to insert before, so the node goes to the end of
        // the top level, as with naAdd.
        if (Destination != nullptr) {
            parent = Destination->FParent;
            before = Destination;
        }
        break;
    }
    Node->FParent = parent;
    // Both branches mend four links: the node's own two, the neighbour's, and either the other
    // neighbour's or the parent's end pointer.
    if (before == nullptr) {
        Node->FPrev = parent->FLastChild;
        Node->FNext = nullptr;
        if (parent->FLastChild != nullptr) parent->FLastChild->FNext = Node;
        else parent->FFirstChild = Node;
        parent->FLastChild = Node;
    } else {
        Node->FPrev = before->FPrev;
        Node->FNext = before;
        if (before->FPrev != nullptr) before->FPrev->FNext = Node;
        else parent->FFirstChild = Node;
        before->FPrev = Node;
    }
    ++parent->FCount;
    // The flag is what lets a node be expanded. Unlink does not take it back; MoveTo and
    // DeleteNode do, once they see the count at 0.
    if (parent != root) parent->FHasChildren = true;
}

// Takes the node out together with everything below it. A node without a parent is not linked, and
// nothing happens. The cleared links at the end make a second call harmless.
void TTreeNodes::Unlink(TTreeNode* Node) {
    TTreeNode* parent = Node->FParent;
    if (parent == nullptr) return;
    if (Node->FPrev != nullptr) Node->FPrev->FNext = Node->FNext;
    else parent->FFirstChild = Node->FNext;
    if (Node->FNext != nullptr) Node->FNext->FPrev = Node->FPrev;
    else parent->FLastChild = Node->FPrev;
    --parent->FCount;
    Node->FParent = Node->FPrev = Node->FNext = nullptr;
}

TTreeNode* TTreeNodes::AttachNew(TTreeNode* Node, const std::string& S, void* Ptr, TNodeAttachMode Mode) {
    auto node = std::make_unique<TTreeNode>(this);
    // The fields are written directly, not through the setters, so no sort or repaint runs for a
    // node that has no place yet.
    node->FText = S;
    node->FData = Ptr;
    // From here on the list owns the node through its links, and DeleteNode frees it.
    TTreeNode* result = node.release();
    Link(result, Node, Mode);
    ++FCount;
    if (FOwner != nullptr) {
        // InsertSorted looks for the place among the siblings and so needs the node linked
        // already. In a sorted tree the mode thus settles the parent, and the text settles the
        // position.
        if (FOwner->SortsByText()) FOwner->InsertSorted(result);
        FOwner->InvalidateRows();
        FOwner->NodeChanged(result);
    }
    return result;
}

TTreeNode* TTreeNodes::AddObject(TTreeNode* Node, const std::string& S, void* Ptr) {
    return AttachNew(Node, S, Ptr, naAdd);
}
TTreeNode* TTreeNodes::AddObjectFirst(TTreeNode* Node, const std::string& S, void* Ptr) {
    return AttachNew(Node, S, Ptr, naAddFirst);
}
TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Node, const std::string& S, void* Ptr) {
    return AttachNew(Node, S, Ptr, naAddChild);
}
TTreeNode* TTreeNodes::AddChildObjectFirst(TTreeNode* Node, const std::string& S, void* Ptr) {
    return AttachNew(Node, S, Ptr, naAddChildFirst);
}
TTreeNode* TTreeNodes::InsertObject(TTreeNode* Node, const std::string& S, void* Ptr) {
    return AttachNew(Node, S, Ptr, naInsert);
}

void TTreeNodes::Delete(TTreeNode* Node) {
    // The root has to outlive all nodes, and a node already being deleted is left to the
    // DeleteNode call that is working on it.
    if (Node == nullptr || Node == FRoot.get() || Node->FDeleting) return;
    DeleteNode(Node, true);
}

// Removes a node and its branch. Notify decides whether OnDeletion runs and whether the selection
// moves on to another node; the destructors pass false.
void TTreeNodes::DeleteNode(TTreeNode* Node, bool Notify) {
    TCustomTreeView* tree = FOwner;
    TTreeNode* parent = Node->Parent();
    // Must run while the links are whole, since it picks the next selection from the node's
    // siblings and parent.
    if (tree != nullptr) tree->NodeDeleting(Node, Notify);
    // Children before their parent, in order, without recursion.
    Node->FDeleting = true;
    TTreeNode* cur = Node;
    for (;;) {
        // Goes down to the first leaf, marking nodes on the way, and returns here after each
        // deletion. A branch A(A1(A11), A2) goes in the order A11, A1, A2, A.
        while (cur->FFirstChild != nullptr) {
            cur = cur->FFirstChild;
            cur->FDeleting = true;
        }
        // Read before Unlink and delete, after which the node can't be asked any more.
        TTreeNode* up = cur->FParent;
        bool last = cur == Node;
        if (tree != nullptr) {
            // The view's pointers to this node are cleared before its handler runs and its memory
            // goes, so neither the handler nor a later paint finds one of them dangling.
            if (tree->FPendingSelect == cur) tree->FPendingSelect = nullptr;  // none left to select
            if (tree->FTopItem == cur) tree->FTopItem = nullptr;
            if (tree->FTipNode == cur) tree->FTipNode = nullptr;
            if (tree->FSelected == cur) tree->FSelected = nullptr;
            // The handler gets the node still linked to its parent, but with its own children
            // already gone.
            if (Notify) tree->Delete(cur);
        }
        Unlink(cur);
        delete cur;
        --FCount;
        if (last) break;
        cur = up;
    }
    // With its last child gone the parent turns back into a leaf, without a button. A parent that
    // is under deletion itself is left alone.
    if (parent != nullptr && parent->FCount == 0 && !parent->FDeleting) {
        parent->FHasChildren = false;
        parent->FExpanded = false;
    }
    if (tree != nullptr) {
        tree->InvalidateRows();
        tree->NodeChanged(nullptr);
        // The new selection is announced only now, with the branch gone and the rows marked stale,
        // so handlers meet a finished tree.
        if (Notify && tree->FSelectionLost) {
            TTreeNode* next = tree->FPendingSelect;
            // Both fields are reset before the events below, because a handler may delete further
            // nodes, and that sets them anew.
            tree->FPendingSelect = nullptr;
            tree->FSelectionLost = false;
            // OnChanging isn't asked: the old selection no longer exists, so there is nothing a
            // refusal could keep.
            if (next != nullptr) tree->Select(next, false);
            else tree->Change(nullptr);
        }
    }
}

void TTreeNodes::Clear() {
    if (FRoot->FFirstChild == nullptr) return;
    BeginUpdate();
    bool hadSelection = FOwner != nullptr && FOwner->FSelected != nullptr;
    // Dropped up front so that NodeDeleting finds no selection. Otherwise it would move from node
    // to node as the list empties, with an event at each step.
    if (FOwner != nullptr) FOwner->FSelected = nullptr;
    // Looks at the component state, not at EventsAllowed, so OnDeletion still runs when
    // BeforeDestruction clears the tree with FInDestruction set.
    bool notify = FOwner != nullptr && !mirvane::IsBeingDestroyed(FOwner);
    try {
        while (FRoot->FFirstChild != nullptr) DeleteNode(FRoot->FFirstChild, notify);
    } catch (...) {
        // A handler may throw. Without this call the update count would stay raised and later
        // changes would remain held back.
        EndUpdate();
        throw;
    }
    EndUpdate();
    // One event stands for the whole loss of the selection. FOwner can't be null here, since
    // hadSelection was read through it.
    if (hadSelection && FOwner->EventsAllowed()) FOwner->Change(nullptr);
}

void TTreeNodes::BeginUpdate() { ++FUpdateCount; }

// Calls nest: after two BeginUpdate calls the first EndUpdate only counts down and the second
// refreshes. One call too many is ignored, so the count can't drop below zero.
void TTreeNodes::EndUpdate() {
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0 && FOwner != nullptr) {
        FOwner->InvalidateRows();
        FOwner->NodeChanged(nullptr);
    }
}

// ===========================================================================
// TCustomTreeView

TCustomTreeView::TCustomTreeView(TComponent* AOwner)
    : TCustomControl(AOwner), FTreeNodes(std::make_unique<TTreeNodes>(this)) {
    // The native tree captures the mouse itself while it needs to.
    SetControlStyle(ControlStyle() - TControlStyle{csCaptureMouse});
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
}

TCustomTreeView::~TCustomTreeView() {
    mirvane::DetachControl(this);
    FInDestruction = true;
    // The tip is a popup owned by the tree's window, and Windows destroys owned windows together
    // with their owner. The handle may therefore be dead already, which IsWindow finds out.
    if (FToolTipWnd != nullptr && IsWindow(FToolTipWnd)) DestroyWindow(FToolTipWnd);
    FToolTipWnd = nullptr;
    FTreeNodes->BeginUpdate();
    // Nodes are left at this point if BeforeDestruction skipped Clear because an owner or parent
    // was being destroyed. They go without events.
    TTreeNode* root = FTreeNodes->FRoot.get();
    while (root->FFirstChild != nullptr) FTreeNodes->DeleteNode(root->FFirstChild, false);
    FSelected = nullptr;
}

void TCustomTreeView::BeforeDestruction() {
    // The nodes go while the owner still exists, so its OnDeletion handler
    // can let go of what the nodes stand for. When the owner is itself
    // being destroyed, the nodes go silently.
    FInDestruction = true;
    if (!mirvane::IsBeingDestroyed(this)) FTreeNodes->Clear();
    TCustomControl::BeforeDestruction();
}

// Events stop once this control, or an owner or parent of it, is being destroyed. Two events don't
// pass through here: OnDeletion, which follows the Notify flag, and OnCompare, which sorting calls
// directly.
bool TCustomTreeView::EventsAllowed() const {
    return !FInDestruction && !mirvane::IsBeingDestroyed(const_cast<TCustomTreeView*>(this));
}

void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    // Only a removal matters: a list that is being freed must be let go of, or the next paint
    // would use a dead pointer.
    if (Operation != opRemove) return;
    if (AComponent == FImages) SetImages(nullptr);
    if (AComponent == FStateImages) SetStateImages(nullptr);
}

void TCustomTreeView::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    if (FBorderStyle == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomTreeView::CreateWnd() {
    // The base class creates the window first, because the tip needs its handle as owner. The tip
    // starts hidden and without a size; NativeMouseMove gives it both place and text.
    TCustomControl::CreateWnd();
    RegisterToolTipClass();
    FToolTipWnd = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kToolTipClass, "", WS_POPUP, 0, 0, 0, 0,
                                  Handle(), nullptr, nullptr, nullptr);
}

void TCustomTreeView::DestroyWnd() {
    if (FToolTipWnd != nullptr && IsWindow(FToolTipWnd)) DestroyWindow(FToolTipWnd);
    FToolTipWnd = nullptr;
    // With the tip window gone its node is forgotten too, so that after a new window is made the
    // same label can bring up its tip again.
    FTipNode = nullptr;
    TCustomControl::DestroyWnd();
}

// Events

bool TCustomTreeView::CanChange(TTreeNode* Node) {
    // Without a handler, or while events are held back, the answer stays true and the change goes
    // ahead. CanExpand and CanCollapse work the same way.
    bool allow = true;
    if (OnChanging && EventsAllowed()) OnChanging(this, Node, allow);
    return allow;
}

void TCustomTreeView::Change(TTreeNode* Node) {
    if (OnChange && EventsAllowed()) OnChange(this, Node);
}

bool TCustomTreeView::CanExpand(TTreeNode* Node) {
    bool allow = true;
    if (OnExpanding && EventsAllowed()) OnExpanding(this, Node, allow);
    return allow;
}

void TCustomTreeView::Expand(TTreeNode* Node) {
    if (OnExpanded && EventsAllowed()) OnExpanded(this, Node);
}

bool TCustomTreeView::CanCollapse(TTreeNode* Node) {
    bool allow = true;
    if (OnCollapsing && EventsAllowed()) OnCollapsing(this, Node, allow);
    return allow;
}

void TCustomTreeView::Collapse(TTreeNode* Node) {
    if (OnCollapsed && EventsAllowed()) OnCollapsed(this, Node);
}

// Not held back by EventsAllowed, so handlers can still release what the nodes' data points to
// while the control itself is going away.
void TCustomTreeView::Delete(TTreeNode* Node) {
    if (OnDeletion) OnDeletion(this, Node);
}

// DrawNode calls this just before it reads FImageIndex, so a handler can settle the picture at the
// last moment.
void TCustomTreeView::GetImageIndex(TTreeNode* Node) {
    if (OnGetImageIndex && EventsAllowed()) OnGetImageIndex(this, Node);
}

void TCustomTreeView::GetSelectedIndex(TTreeNode* Node) {
    if (OnGetSelectedIndex && EventsAllowed()) OnGetSelectedIndex(this, Node);
}

// Properties

void TCustomTreeView::SetImages(TCustomImageList* Value) {
    if (FImages == Value) return;
    // The free notification is what brings a call to Notification when the list is freed
    // elsewhere, so it moves along with the pointer.
    if (FImages != nullptr) FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (FImages != nullptr) FImages->FreeNotification(this);
    // The height of the images enters ItemHeight. A new list can change how many rows fit, and
    // with that the last possible top row.
    InvalidateRows();
    Invalidate();
}

void TCustomTreeView::SetStateImages(TCustomImageList* Value) {
    if (FStateImages == Value) return;
    if (FStateImages != nullptr) FStateImages->RemoveFreeNotification(this);
    FStateImages = Value;
    if (FStateImages != nullptr) FStateImages->FreeNotification(this);
    InvalidateRows();
    Invalidate();
}

void TCustomTreeView::SetIndent(int Value) {
    Value = std::max(Value, 0);
    if (FIndent == Value) return;
    FIndent = Value;
    // The rows stay valid, as the indent moves them sideways only. The cached content width has
    // FIndent in its key and is worked out again by itself.
    Invalidate();
}

void TCustomTreeView::SetShowButtons(bool Value) {
    FShowButtons = Value;
    Invalidate();
}

void TCustomTreeView::SetShowLines(bool Value) {
    FShowLines = Value;
    Invalidate();
}

void TCustomTreeView::SetShowRoot(bool Value) {
    FShowRoot = Value;
    Invalidate();
}

void TCustomTreeView::SetHideSelection(bool Value) {
    FHideSelection = Value;
    Invalidate();
}

void TCustomTreeView::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    // The border is an extended window style that CreateParams sets, so an existing window has to
    // be made anew to show it.
    if (HandleAllocated()) RecreateWnd();
}

void TCustomTreeView::SetSortType(TSortType Value) {
    if (FSortType == Value) return;
    FSortType = Value;
    // Brings the nodes already there into order. InsertSorted relies on that, since it stops at
    // the first sibling that sorts after the new node.
    if (SortsByText()) AlphaSort();
}

// Selection

void TCustomTreeView::SetSelected(TTreeNode* Value) { Select(Value, true); }

bool TCustomTreeView::Select(TTreeNode* Node, bool AskFirst) {
    // Selecting the same node again raises no events; it only scrolls the node back into view.
    if (Node == FSelected) {
        if (Node != nullptr) EnsureRowVisible(Node);
        return true;
    }
    // The result is false only for this refusal. At this point nothing has changed yet, so there
    // is nothing to undo.
    if (AskFirst && !CanChange(Node)) return false;
    FSelected = Node;
    if (Node != nullptr) {
        std::vector<TTreeNode*> parents;
        for (TTreeNode* p = Node->Parent(); p != nullptr; p = p->Parent()) parents.push_back(p);
        // The parents open from the outside in, with their events, so a handler may refuse or pick
        // another node. That is why FSelected is compared with Node before scrolling.
        for (auto it = parents.rbegin(); it != parents.rend(); ++it)
            if (!(*it)->FExpanded) SetNodeExpanded(*it, true);
        if (FSelected == Node) EnsureRowVisible(Node);
    }
    if (!Updating()) Invalidate();
    // Passes FSelected and not Node, because the handlers above may have moved the selection in
    // the meantime.
    Change(FSelected);
    return true;
}

void TCustomTreeView::NodeDeleting(TTreeNode* Node, bool Notify) {
    HideToolTip();
    // Only a selection on the node or somewhere below it is affected.
    if (FSelected == nullptr || (FSelected != Node && !FSelected->HasAsParent(Node))) return;
    // The selection moves to the next sibling, else the parent, else the
    // previous sibling, once the node is gone.
    TTreeNode* next = Node->FNext != nullptr ? Node->FNext : Node->Parent() != nullptr ? Node->Parent() : Node->FPrev;
    // From P(c1, c2), deleting a selected c2 leads to P and not to c1, because the parent comes
    // before the previous sibling. That one is taken only at the top level.
    FSelected = nullptr;
    // DeleteNode reads these two fields after the branch is gone and selects the node then. When
    // nobody is to be told, the selection simply ends.
    FSelectionLost = Notify && EventsAllowed();
    FPendingSelect = FSelectionLost ? next : nullptr;
}

void TCustomTreeView::NodeChanged(TTreeNode*) {
    // The number is part of the key of the cached content width, so any change to a node makes
    // ContentWidth measure again. The node itself isn't looked at, and callers pass null for wider
    // changes.
    ++FNodeGen;
    if (!Updating()) Invalidate();
}

// Expansion

bool TCustomTreeView::SetNodeExpanded(TTreeNode* Node, bool Expand) {
    // Keys, mouse, Expand, Collapse and Select all open and close nodes through here, which keeps
    // the events, the rows and the selection in step. The result tells whether the request took
    // effect.
    if (Node == nullptr || Node->FDeleting) return false;
    if (Node->FExpanded == Expand) return true;
    if (Expand) {
        // The flag may be set while there are no child nodes yet. The button then shows, and
        // OnExpanding gets the chance to add the children.
        if (!Node->FHasChildren) return false;
        if (!CanExpand(Node)) return false;
        // The handler may fill the node (lazy children) or empty it.
        if (Node->FCount == 0 || Node->FExpanded) return Node->FExpanded;
        Node->FExpanded = true;
        // The rows are marked stale before OnExpanded runs, so a handler that asks for rows gets
        // the ones of the opened node.
        InvalidateRows();
        NodeChanged(Node);
        this->Expand(Node);
        return true;
    }
    if (Node->FHasChildren && !CanCollapse(Node)) return false;
    Node->FExpanded = false;
    InvalidateRows();
    NodeChanged(Node);
    // The selection can't stay on a row that has just vanished, so it moves up to the closed node,
    // through the usual events.
    if (FSelected != nullptr && FSelected->HasAsParent(Node)) Select(Node, true);
    if (FTipNode != nullptr && FTipNode->HasAsParent(Node)) HideToolTip();
    Collapse(Node);
    return true;
}

void TCustomTreeView::FullExpand() {
    for (TTreeNode* n = FTreeNodes->GetFirstNode(); n != nullptr; n = n->FNext) n->Expand(true);
}

void TCustomTreeView::FullCollapse() {
    for (TTreeNode* n = FTreeNodes->GetFirstNode(); n != nullptr; n = n->FNext) n->Collapse(true);
}

// Sorting

void TCustomTreeView::SortChildren(TTreeNode* Parent, const TTVCompare& Compare, intptr_t Data, bool Recurse) {
    TTVCompare compare = Compare;
    // The default comparison asks OnCompare if it is set, else compares the texts. InsertSorted
    // uses the same rule, which must stay so for single inserts to agree with full sorts.
    if (!compare) {
        compare = [this](TTreeNode* a, TTreeNode* b, intptr_t data) {
            int result = 0;
            if (OnCompare) OnCompare(this, a, b, data, result);
            else result = AnsiCompareStr(a->Text(), b->Text());
            return result;
        };
    }
    // A list of parents still to sort takes the place of recursion, so deep trees don't use up the
    // stack.
    std::vector<TTreeNode*> pending{Parent};
    while (!pending.empty()) {
        TTreeNode* p = pending.back();
        pending.pop_back();
        std::vector<TTreeNode*> children;
        children.reserve(static_cast<size_t>(p->FCount));
        for (TTreeNode* c = p->FFirstChild; c != nullptr; c = c->FNext) children.push_back(c);
        // Nodes that compare equal keep their present order. The comparison has to be consistent,
        // as std::stable_sort demands: a before b and b before a can't both hold.
        std::stable_sort(children.begin(), children.end(),
                         [&](TTreeNode* a, TTreeNode* b) { return compare(a, b, Data) < 0; });
        TTreeNode* prev = nullptr;
        // Threads the sibling links anew in sorted order. The parents and the child counts don't
        // change.
        for (TTreeNode* c : children) {
            c->FPrev = prev;
            c->FNext = nullptr;
            if (prev != nullptr) prev->FNext = c;
            else p->FFirstChild = c;
            prev = c;
            if (Recurse && c->FFirstChild != nullptr) pending.push_back(c);
        }
        // The last node placed becomes the new end. Without children prev is null, which is right
        // for an empty list too.
        p->FLastChild = prev;
    }
    InvalidateRows();
    NodeChanged(nullptr);
}

bool TCustomTreeView::AlphaSort() { return CustomSort(nullptr, 0); }

bool TCustomTreeView::CustomSort(TTVCompare SortProc, intptr_t Data) {
    // Starting at the hidden root with Recurse set, this sorts the top level and every level below
    // it.
    SortChildren(FTreeNodes->FRoot.get(), SortProc, Data, true);
    return true;
}

void TCustomTreeView::InsertSorted(TTreeNode* Node) {
    TTreeNode* parent = Node->FParent;
    if (parent == nullptr) return;
    auto before = [&](TTreeNode* a, TTreeNode* b) {
        int result = 0;
        if (OnCompare) OnCompare(this, a, b, 0, result);
        else result = AnsiCompareStr(a->Text(), b->Text());
        return result < 0;
    };
    TTreeNode* dest = nullptr;  // the first sibling the node sorts before
    // The comparison is strict, so the node goes behind siblings equal to it: a new "b" among a,
    // b, c lands before c. The node itself is skipped, as it is linked already.
    for (TTreeNode* c = parent->FFirstChild; c != nullptr; c = c->FNext)
        if (c != Node && before(Node, c)) {
            dest = c;
            break;
        }
    // The node already stands right before its destination, or at the end with none, so the links
    // can stay.
    if (dest == Node->FNext && (dest != nullptr || Node == parent->FLastChild)) return;
    FTreeNodes->Unlink(Node);
    if (dest != nullptr) FTreeNodes->Link(Node, dest, naInsert);
    else FTreeNodes->Link(Node, parent == FTreeNodes->FRoot.get() ? nullptr : parent, naAddChild);
    InvalidateRows();
}

// Rows

int TCustomTreeView::ItemHeight() {
    // A text height of 13 gives 15 with the margin and is rounded up to 16; an image 17 high makes
    // it 18. The tallest of text and images decides for all rows.
    int h = mirvane::FontTextExtent(Font(), "").cy + 2;
    if (FImages != nullptr) h = std::max(h, FImages->Height());
    if (FStateImages != nullptr) h = std::max(h, FStateImages->Height());
    return (h + 1) & ~1;  // even, as the native tree keeps it
}

// Counts whole rows only: a height of 100 with rows of 16 gives 6. Paint adds one more for the row
// that is cut off.
int TCustomTreeView::VisibleCount() { return std::max(0, ClientHeight() / std::max(1, ItemHeight())); }

// Only sets a mark. The rows are built again when something asks for them, so many changes in a
// row cost one rebuild.
void TCustomTreeView::InvalidateRows() { FRowsValid = false; }

void TCustomTreeView::ValidateRows() {
    if (FRowsValid) return;
    // Each rebuild has its own number, written into the nodes it reaches. Nodes in collapsed
    // branches keep an older number, and RowOf tells by that that they have no row.
    ++FRowGen;
    FRows.clear();
    for (TTreeNode* n = FTreeNodes->GetFirstNode(); n != nullptr;) {
        n->FRow = static_cast<int>(FRows.size());
        n->FRowGen = FRowGen;
        FRows.push_back(n);
        if (n->FExpanded && n->FFirstChild != nullptr) {
            n = n->FFirstChild;
            continue;
        }
        while (n != nullptr && n->FNext == nullptr) n = n->Parent();
        // The climb before this stopped at the nearest node with a next sibling, or at null when
        // the last row is done.
        if (n != nullptr) n = n->FNext;
    }
    FRowsValid = true;
    // The same node stays at the top when rows come or go above it: if it was row 10 and three
    // rows were added before it, the top row becomes 13.
    if (FTopItem != nullptr && FTopItem->FRowGen == FRowGen) FTopRow = FTopItem->FRow;
    int maxTop = std::max(0, static_cast<int>(FRows.size()) - VisibleCount());
    // The last page is kept full: with 50 rows of which 20 fit, the top row ends at 30. It also
    // catches a list that has shrunk or become empty.
    FTopRow = std::clamp(FTopRow, 0, maxTop);
    FTopItem = FRows.empty() ? nullptr : FRows[static_cast<size_t>(FTopRow)];
}

int TCustomTreeView::RowOf(TTreeNode* Node) {
    if (Node == nullptr) return -1;
    ValidateRows();
    // A node inside a collapsed branch gives -1, which callers take as "not on show".
    return Node->FRowGen == FRowGen ? Node->FRow : -1;
}

TTreeNode* TCustomTreeView::NodeOnRow(int Row) {
    ValidateRows();
    if (Row < 0 || Row >= static_cast<int>(FRows.size())) return nullptr;
    return FRows[static_cast<size_t>(Row)];
}

// The single source of a row's positions for painting, hit tests and tips. With root lines, an
// indent of 19 and icons 16 wide, a level 1 node without scrolling has its button column at 19,
// its icon at 38 and its label at 55.
TCustomTreeView::RowLayout TCustomTreeView::Layout(TTreeNode* Node, int Row) {
    RowLayout l;
    ValidateRows();
    l.Top = (Row - FTopRow) * ItemHeight();
    // Without FShowRoot the top level has no button column: ButtonLeft lies one indent to the left
    // of the client area.
    int x = (Node->Level() + (FShowRoot ? 1 : 0)) * FIndent - FScrollX;
    l.ButtonLeft = x - FIndent;
    // Without a state image the column has no width, so HitTest can't match it. The icon column
    // starts out the same way.
    l.StateLeft = l.StateRight = x;
    if (FStateImages != nullptr && Node->FStateIndex >= 0) {
        l.StateRight = x + FStateImages->Width();
        x = l.StateRight;
    }
    l.IconLeft = l.IconRight = x;
    if (FImages != nullptr) {
        l.IconRight = x + FImages->Width();
        x = l.IconRight + 1;
    }
    l.LabelLeft = x;
    // The 4 extra pixels are a margin of 2 on each side of the text, which DrawNode draws at
    // LabelLeft + 2.
    l.LabelRight = x + TextWidthOf(Node) + 4;
    return l;
}

int TCustomTreeView::TextWidthOf(TTreeNode* Node) {
    // A change of font only raises FFontGen. Each width is measured again when it is next needed,
    // not for the whole tree at once.
    if (Node->FTextWidth < 0 || Node->FTextWidthGen != FFontGen) {
        Node->FTextWidth = mirvane::FontTextExtent(Font(), Node->FText).cx;
        Node->FTextWidthGen = FFontGen;
    }
    return Node->FTextWidth;
}

int TCustomTreeView::ContentWidth() {
    ValidateRows();
    // The key holds what can move the right edge of a label. FScrollX is left out, since Layout
    // takes it off and the loop adds it back. Anything new that shifts labels sideways in Layout
    // belongs in here.
    ContentKey key{FRowGen, FFontGen, FNodeGen, FImages, FStateImages, FIndent, FShowRoot};
    if (key == FContentKey) return FContentWidth;
    int widest = 0;
    for (size_t r = 0; r < FRows.size(); ++r)
        widest = std::max(widest, Layout(FRows[r], static_cast<int>(r)).LabelRight + FScrollX);
    FContentKey = key;
    FContentWidth = widest;
    return widest;
}

THitTests TCustomTreeView::HitTest(int X, int Y, TTreeNode** Node) {
    THitTests result;
    if (Node != nullptr) *Node = nullptr;
    TRect c = GetClientRect();
    // A point outside can get two results at once, such as above and to the left. It returns
    // without a node.
    if (Y < 0) result.Include(htAbove);
    if (Y >= c.bottom) result.Include(htBelow);
    if (X < 0) result.Include(htToLeft);
    if (X >= c.right) result.Include(htToRight);
    if (!result.Empty()) return result;
    ValidateRows();
    int ih = ItemHeight();
    // Whole rows are counted from the top row: Y = 40 with a height of 16 is two rows below it.
    // NodeOnRow gives null past the last row.
    TTreeNode* node = NodeOnRow(FTopRow + Y / ih);
    if (node == nullptr) return THitTests{htNowhere};
    if (Node != nullptr) *Node = node;
    RowLayout l = Layout(node, node->FRow);
    // The same condition under which DrawNode paints the button; the two must stay alike, or
    // clicks would work buttons that aren't there.
    bool buttonShown = FShowButtons && node->FHasChildren && (FShowRoot || node->Parent() != nullptr);
    if (X >= l.LabelLeft && X < l.LabelRight) return THitTests{htOnItem, htOnLabel};
    // The range runs up to LabelLeft, so the one-pixel gap behind the icon counts as icon.
    if (l.IconRight > l.IconLeft && X >= l.IconLeft && X < l.LabelLeft) return THitTests{htOnItem, htOnIcon};
    if (X >= l.StateLeft && X < l.StateRight) return THitTests{htOnItem, htOnStateIcon};
    if (X >= l.LabelRight) return THitTests{htOnRight};
    // The whole indent column answers for the button, not just the small box drawn in it.
    if (buttonShown && X >= l.ButtonLeft && X < l.ButtonLeft + FIndent) return THitTests{htOnButton};
    return THitTests{htOnIndent};
}

THitTests TCustomTreeView::GetHitTestInfoAt(int X, int Y) { return HitTest(X, Y, nullptr); }

TTreeNode* TCustomTreeView::GetNodeAt(int X, int Y) {
    TTreeNode* node = nullptr;
    // The node counts for its whole row, so a point in the indent or to the right of the label
    // finds it too.
    THitTests hit = HitTest(X, Y, &node);
    (void)hit;
    return node;
}

TTreeNode* TCustomTreeView::TopItem() {
    // Deleting the top node leaves FTopItem null until the rows are rebuilt, so the rebuild has to
    // come first.
    ValidateRows();
    return FTopItem;
}

void TCustomTreeView::SetTopItem(TTreeNode* Value) {
    int row = RowOf(Value);
    if (row >= 0) ScrollTo(row);
}

void TCustomTreeView::ScrollTo(int TopRow) {
    ValidateRows();
    int maxTop = std::max(0, static_cast<int>(FRows.size()) - VisibleCount());
    TopRow = std::clamp(TopRow, 0, maxTop);
    // Compares the node as well as the number, as after a change in the tree the same row can hold
    // another node.
    if (TopRow == FTopRow && FTopItem == (FRows.empty() ? nullptr : FRows[static_cast<size_t>(TopRow)])) return;
    HideToolTip();
    FTopRow = TopRow;
    FTopItem = FRows.empty() ? nullptr : FRows[static_cast<size_t>(TopRow)];
    if (HandleAllocated()) SetScrollPos(Handle(), SB_VERT, FTopRow, TRUE);
    Invalidate();
}

void TCustomTreeView::UpdateScrollBar() {
    if (!HandleAllocated() || Updating()) return;
    ValidateRows();
    int rows = static_cast<int>(FRows.size());
    // Two rounds: one bar coming can make the other needed.
    for (int round = 0; round < 2; ++round) {
        int width = ContentWidth();
        // Pulls the view back when the content has become narrower or the window wider: content of
        // 300 in a client width of 200 can scroll by 100 at most.
        FScrollX = std::clamp(FScrollX, 0, std::max(0, width - ClientWidth()));
        mirvane::SetScrollBar(this, SB_HORZ, 0, std::max(width - 1, 0), std::max(ClientWidth(), 1), FScrollX);
        mirvane::SetScrollBar(this, SB_VERT, 0, std::max(rows - 1, 0), std::max(VisibleCount(), 1), FTopRow);
    }
    // A bar that came or went changed the rows that fit.
    ValidateRows();
    int maxTop = std::max(0, rows - VisibleCount());
    if (FTopRow > maxTop) ScrollTo(maxTop);
}

void TCustomTreeView::EnsureRowVisible(TTreeNode* Node) {
    int row = RowOf(Node);
    if (row < 0) return;
    int count = std::max(1, VisibleCount());
    // Scrolls no further than needed. With top row 5 and 10 rows that fit, row 20 makes the top
    // row 11, which puts it on the last line.
    if (row < FTopRow) ScrollTo(row);
    else if (row >= FTopRow + count) ScrollTo(row - count + 1);
}

// Messages

void TCustomTreeView::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_PAINT:
        // The scroll bars are settled just before painting, so code that changes nodes needs only
        // to invalidate.
        UpdateScrollBar();
        break;
    case WM_VSCROLL:
        // SB_ENDSCROLL only reports that the bar was let go and carries no new position.
        if (LOWORD(Message.WParam) != SB_ENDSCROLL) {
            HideToolTip();
            ScrollTo(mirvane::ScrollRequestPos(Handle(), SB_VERT, Message.WParam));
        }
        Message.Result = 0;
        return;
    case WM_HSCROLL:
        if (LOWORD(Message.WParam) != SB_ENDSCROLL) {
            HideToolTip();
            int pos = mirvane::ScrollRequestPos(Handle(), SB_HORZ, Message.WParam, 8);
            if (pos != FScrollX) {
                FScrollX = pos;
                SetScrollPos(Handle(), SB_HORZ, pos, TRUE);
                Invalidate();
            }
        }
        Message.Result = 0;
        return;
    case CM_FONTCHANGED:
        // Marks all measured text widths as stale, and with them the content width; the base class
        // still gets the message.
        ++FFontGen;
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The selected row is drawn in other colours, or not highlighted at all, depending on the
        // focus.
        if (FSelected != nullptr) Invalidate();
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MOUSEWHEEL:
        HideToolTip();
        break;
    default:
        break;
    }
    TCustomControl::WndProc(Message);
}

void TCustomTreeView::DefaultHandler(TMessage& Message) {
    // The mouse and key code below runs event handlers, and one of them may destroy this control.
    // The token expires with it, and after that no member may be touched.
    std::weak_ptr<bool> alive = AliveToken();
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        // Without these codes a dialog would take the arrow keys to move between its controls.
        Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_MOUSEWHEEL:
        NativeMouse(Message);
        break;
    case WM_KEYDOWN:
        NativeKey(Message);
        break;
    case WM_CHAR:
        NativeChar(Message);
        return;
    case WM_NOTIFY:
        // Only requests from the tip window are answered here. The test against null keeps a
        // message without a sender from matching while there is no tip.
        if (Message.LParam != 0 && reinterpret_cast<NMHDR*>(Message.LParam)->hwndFrom == FToolTipWnd &&
            FToolTipWnd != nullptr) {
            NativeNotify(Message);
            return;
        }
        break;
    default:
        break;
    }
    if (!alive.expired()) TCustomControl::DefaultHandler(Message);
}

void TCustomTreeView::NativeMouse(TMessage& Message) {
    int x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
    switch (Message.Msg) {
    case WM_MOUSEMOVE:
        NativeMouseMove(x, y);
        return;
    case WM_MOUSEWHEEL: {
        // The distance is signed and 120 stands for one notch of the wheel, worth 3 rows. From top
        // row 10, a delta of -240 leads to row 16.
        int delta = static_cast<short>(HIWORD(Message.WParam));
        ValidateRows();
        ScrollTo(FTopRow - delta / 120 * 3);
        Message.Result = 0;
        return;
    }
    default:
        break;
    }
    std::weak_ptr<bool> alive = AliveToken();
    // The focus comes before the click takes effect. Taking it runs handlers, so the control may
    // be gone afterwards, and the hit test waits until the tree has settled.
    if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) && !Focused() && CanFocus()) {
        SetFocus();
        if (alive.expired()) return;
    }
    TTreeNode* node = nullptr;
    THitTests hit = HitTest(x, y, &node);
    if (node == nullptr) return;
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
        if (hit.Contains(htOnButton)) SetNodeExpanded(node, !node->FExpanded);
        else if (hit.Contains(htOnItem)) Select(node, true);
        break;
    case WM_LBUTTONDBLCLK:
        // The first press of a double-click already worked the button.
        if (hit.Contains(htOnItem)) {
            // A double-click on the item selects it and then flips its expansion. The select
            // events come first and may end the control's life, hence the check before the second
            // step.
            Select(node, true);
            if (!alive.expired()) SetNodeExpanded(node, !node->FExpanded);
        }
        break;
    case WM_RBUTTONDOWN:
        if (FRightClickSelect && hit.Contains(htOnItem)) Select(node, true);
        break;
    default:
        break;
    }
}

void TCustomTreeView::NativeKey(TMessage& Message) {
    WORD key = static_cast<WORD>(Message.WParam);
    ValidateRows();
    TTreeNode* sel = FSelected;
    TTreeNode* target = nullptr;
    int page = std::max(1, VisibleCount());
    // Keys that move only choose a target; the selection happens once, at the end. Keys that open
    // or close a node leave the target null and the selection to SetNodeExpanded.
    switch (key) {
    case VK_UP:
        target = sel != nullptr ? sel->GetPrevVisible() : FTreeNodes->GetFirstNode();
        break;
    case VK_DOWN:
        target = sel != nullptr ? sel->GetNextVisible() : FTreeNodes->GetFirstNode();
        break;
    case VK_HOME:
        target = FTreeNodes->GetFirstNode();
        break;
    case VK_END:
        target = FRows.empty() ? nullptr : FRows.back();
        break;
    case VK_PRIOR:
    case VK_NEXT: {
        if (FRows.empty()) break;
        int row = sel != nullptr ? RowOf(sel) : 0;
        // A page moves by one row less than fits, so one old row stays in sight: with 10 rows,
        // Page Down goes from row 3 to row 12. The clamp stops at the first and last row.
        row = std::clamp(row + (key == VK_NEXT ? page - 1 : 1 - page), 0, static_cast<int>(FRows.size()) - 1);
        target = FRows[static_cast<size_t>(row)];
        break;
    }
    case VK_LEFT:
        if (sel == nullptr) break;
        // Left closes an open node, and on a closed one goes to the parent. Right mirrors this: it
        // opens first and goes to the first child on the next press.
        if (sel->FExpanded) SetNodeExpanded(sel, false);
        else target = sel->Parent();
        break;
    case VK_BACK:
        if (sel != nullptr) target = sel->Parent();
        break;
    case VK_RIGHT:
        if (sel == nullptr) break;
        if (!sel->FExpanded && sel->FHasChildren) SetNodeExpanded(sel, true);
        else if (sel->FExpanded) target = sel->FFirstChild;
        break;
    case VK_ADD:
        if (sel != nullptr) SetNodeExpanded(sel, true);
        break;
    case VK_SUBTRACT:
        if (sel != nullptr) SetNodeExpanded(sel, false);
        break;
    case VK_MULTIPLY:
        if (sel != nullptr) sel->Expand(true);
        break;
    default:
        break;
    }
    if (target != nullptr) Select(target, true);
}

void TCustomTreeView::NativeChar(TMessage& Message) {
    unsigned char ch = static_cast<unsigned char>(Message.WParam);
    // Control characters such as Backspace, Enter and Escape arrive here too and are no part of a
    // search.
    if (ch < 32) return;
    DWORD now = GetMessageTime();
    // The unsigned difference stays right when the tick count wraps around. Characters at 5000 and
    // 5600 form one prefix; one at 6700 comes 1100 later and starts afresh.
    if (FSearch.empty() || now - FSearchTime > kSearchPause) FSearch.clear();
    FSearchTime = now;
    FSearch.push_back(static_cast<char>(ch));
    ValidateRows();
    if (FRows.empty()) return;
    // A first character looks from the node after the selection, a longer
    // prefix from the selection itself.
    int start = FSelected != nullptr ? RowOf(FSelected) : 0;
    // A selection inside a closed branch has no row, so the search begins at the top.
    if (start < 0) start = 0;
    if (FSearch.size() == 1 && FSelected != nullptr) ++start;
    std::string prefix = AnsiUpperCase(FSearch);
    int n = static_cast<int>(FRows.size());
    // Looks at each row once and wraps around: from row 8 of 10 it goes 8, 9, 0 and on to 7. The
    // remainder also handles a start one past the last row. Collapsed nodes aren't searched.
    for (int i = 0; i < n; ++i) {
        TTreeNode* node = FRows[static_cast<size_t>((start + i) % n)];
        if (AnsiUpperCase(node->FText.substr(0, prefix.size())) == prefix) {
            Select(node, true);
            return;
        }
    }
}

void TCustomTreeView::NativeMouseMove(int X, int Y) {
    if (!FToolTips || FToolTipWnd == nullptr || !HandleAllocated()) return;
    TTreeNode* node = nullptr;
    THitTests hit = HitTest(X, Y, &node);
    if (node == nullptr || !hit.Contains(htOnLabel)) {
        HideToolTip();
        return;
    }
    // The mouse is still on the same label, so its tip stays up and the text isn't asked for
    // again.
    if (node == FTipNode) return;
    HideToolTip();
    RowLayout l = Layout(node, RowOf(node));
    // Only a label the client area cuts off gets a tip.
    if (l.LabelRight <= ClientWidth() && l.LabelLeft >= 0) return;
    // Set before the request goes out, because NativeNotify reads it to know whose text is wanted.
    FTipNode = node;
    // Sends the tree's own window the request a tooltip control would send, so that code handling
    // WM_NOTIFY earlier can supply the text. lpszText starts out at the inline buffer; whoever
    // answers may fill that or point elsewhere.
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = FToolTipWnd;
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(Handle());
    info.hdr.code = TTN_NEEDTEXTW;
    info.lpszText = info.szText;
    info.uFlags = TTF_IDISHWND;
    HWND tip = FToolTipWnd;
    std::weak_ptr<bool> alive = AliveToken();
    SendMessageA(Handle(), WM_NOTIFY, reinterpret_cast<WPARAM>(Handle()), reinterpret_cast<LPARAM>(&info));
    // The handler may have destroyed the tree, caused a new window to be made or hidden the tip.
    // In each case this request is out of date.
    if (alive.expired() || FToolTipWnd != tip || FTipNode != node) return;
    std::u16string text;
    if (IsTextPointer(info.lpszText)) {
        // The inline buffer is read within its bounds; another buffer up
        // to its NUL.
        size_t limit = info.lpszText == info.szText ? 80 : 1024;
        for (size_t i = 0; i < limit && info.lpszText[i] != 0; ++i) text.push_back(info.lpszText[i]);
    }
    if (text.empty()) {
        // No text means no tip. Forgetting the node lets the next mouse move ask again.
        FTipNode = nullptr;
        return;
    }
    std::string shown = mirvane::Utf16ToCp1252(text);
    SetWindowTextA(tip, shown.c_str());
    // The tip lies right over the label, at the height of its row, so it reads as the cut-off text
    // continued.
    TPoint at = ClientToScreen(TPoint(l.LabelLeft, l.Top));
    int width = mirvane::FontTextExtent(Font(), shown).cx + 6;
    SetWindowPos(tip, HWND_TOPMOST, at.x, at.y, width, ItemHeight(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void TCustomTreeView::HideToolTip() {
    // Forgotten even if no tip window is up, since a request may be under way; NativeMouseMove
    // compares this field after it.
    FTipNode = nullptr;
    if (FToolTipWnd != nullptr && IsWindow(FToolTipWnd) && IsWindowVisible(FToolTipWnd))
        ShowWindow(FToolTipWnd, SW_HIDE);
}

void TCustomTreeView::NativeNotify(TMessage& Message) {
    auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
    Message.Result = 0;
    if (hdr->code != TTN_NEEDTEXTW) return;
    // The tree of version 4.71 answers with the label itself; older trees
    // leave the text to whoever handles the request before them.
    if (!CommonControls471()) return;
    // Set when the request comes from NativeMouseMove. Otherwise the node under the mouse pointer
    // is taken.
    TTreeNode* node = FTipNode;
    if (node == nullptr) {
        POINT p;
        GetCursorPos(&p);
        TPoint c = ScreenToClient(TPoint(p));
        node = GetNodeAt(c.x, c.y);
    }
    if (node == nullptr) return;
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(Message.LParam);
    std::u16string wide = mirvane::Cp1252ToUtf16(node->FText);
    // At most 79 characters are copied into a buffer filled with zeros, so the text ends in a NUL:
    // a label of 100 characters gives its first 79.
    size_t n = std::min(wide.size(), kTipChars);
    std::fill(std::begin(info->szText), std::end(info->szText), u'\0');
    std::copy_n(wide.data(), n, info->szText);
    info->lpszText = info->szText;
    info->hinst = nullptr;
}

// Painting

void TCustomTreeView::Paint() {
    TCanvas* c = Canvas();
    TRect client = GetClientRect();
    c->Brush()->SetColor(Color());
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(client);
    c->Font()->Assign(Font());
    ValidateRows();
    int ih = ItemHeight();
    // One more than the whole rows, for the row cut off at the bottom: a height of 100 with rows
    // of 16 draws 7. The loop also ends at the last row.
    int rows = client.Height() / ih + 1;
    for (int r = FTopRow; r < FTopRow + rows && r < static_cast<int>(FRows.size()); ++r)
        DrawNode(c, FRows[static_cast<size_t>(r)], r, client);
}

void TCustomTreeView::DrawNode(TCanvas* C, TTreeNode* Node, int Row, const TRect& Client) {
    int ih = ItemHeight();
    RowLayout l = Layout(Node, Row);
    int top = l.Top, mid = top + ih / 2;
    TColor line = clBtnShadow;
    // Dots fall where x + y is even, so vertical and horizontal lines share one grid and join
    // neatly. As row heights are even, the pattern also holds from row to row.
    auto dotV = [&](int x, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            if (((x + y) & 1) == 0) C->SetPixels(x, y, line);
    };
    auto dotH = [&](int x0, int x1, int y) {
        for (int x = x0; x < x1; ++x)
            if (((x + y) & 1) == 0) C->SetPixels(x, y, line);
    };
    int level = Node->Level();
    bool ownColumn = FShowRoot || level > 0;
    if (FShowLines) {
        // The lines of the ancestors that have siblings still to come.
        int col = level - (FShowRoot ? 0 : 1);
        TTreeNode* a = Node->Parent();
        for (int i = col - 1; a != nullptr && i >= 0; --i, a = a->Parent()) {
            // Without root lines a top-level ancestor has no column to draw in.
            if (!FShowRoot && a->Parent() == nullptr) break;
            if (a->FNext != nullptr) dotV(i * FIndent + FIndent / 2 - FScrollX, top, top + ih);
        }
        if (ownColumn) {
            int cx = l.ButtonLeft + FIndent / 2;
            bool first = Node->FPrev == nullptr && Node->Parent() == nullptr;
            // The very first node has nothing above it, so its line begins at the middle. Below
            // the middle the line goes on only if a sibling follows, which gives the last one its
            // corner shape.
            dotV(cx, first ? mid : top, mid);
            if (Node->FNext != nullptr) dotV(cx, mid, top + ih);
            dotH(cx, l.ButtonLeft + FIndent, mid);
        }
    }
    if (FShowButtons && Node->FHasChildren && ownColumn) {
        int cx = l.ButtonLeft + FIndent / 2;
        // A box of 9 by 9 pixels around the point where the lines cross. It is filled after the
        // lines are drawn, so they end at its edge.
        TRect box(cx - 4, mid - 4, cx + 5, mid + 5);
        C->Brush()->SetColor(Color());
        C->FillRect(box);
        C->Brush()->SetColor(clBtnShadow);
        C->FrameRect(box);
        C->Pen()->SetColor(clWindowText);
        C->MoveTo(cx - 2, mid);
        C->LineTo(cx + 3, mid);
        // The second stroke turns the minus into a plus for a closed node.
        if (!Node->FExpanded) {
            C->MoveTo(cx, mid - 2);
            C->LineTo(cx, mid + 3);
        }
    }
    bool selected = Node == FSelected;
    if (FStateImages != nullptr && Node->FStateIndex >= 0)
        FStateImages->Draw(C, l.StateLeft, top + (ih - FStateImages->Height()) / 2, Node->FStateIndex, Enabled());
    if (FImages != nullptr) {
        // The handlers run before the index is read below, so what they set shows in this very
        // paint. For the selected node both are asked, and FSelectedIndex is used.
        GetImageIndex(Node);
        if (selected) GetSelectedIndex(Node);
        int index = selected ? Node->FSelectedIndex : Node->FImageIndex;
        FImages->Draw(C, l.IconLeft, top + (ih - FImages->Height()) / 2, index, Enabled());
        if (Node->FOverlayIndex >= 0)
            FImages->DrawOverlay(C, l.IconLeft, top + (ih - FImages->Height()) / 2, index, Node->FOverlayIndex, Enabled());
    }
    TRect label(l.LabelLeft, top, l.LabelRight, top + ih);
    bool focused = Focused();
    // Without the focus the selection stays marked only if FHideSelection is off, and then in the
    // button colour instead of the highlight colour.
    bool highlight = selected && (focused || !FHideSelection);
    C->Brush()->SetStyle(bsClear);
    if (highlight) {
        C->Brush()->SetColor(focused ? clHighlight : clBtnFace);
        C->FillRect(label);
        C->Brush()->SetStyle(bsClear);
    }
    // A disabled tree shows grey text even on the selected row. The highlight text colour goes
    // only with the highlight background, that is with the focus.
    C->Font()->SetColor(!Enabled() ? clGrayText : highlight && focused ? clHighlightText : Font()->Color());
    int textH = C->TextHeight("Wg");
    C->TextOut(l.LabelLeft + 2, top + (ih - textH) / 2, Node->FText);
    if (selected && focused) C->DrawFocusRect(label);
    (void)Client;
}
