// The class library's common controls: tree view, list view in report
// style, page and tab controls, tool bar, status bar, progress bar and
// up-down, drawn in the Windows 95 look.
//
// Each control is its own window; what the native common control does
// (selection and expansion by mouse and keys, the tree's tooltip) is done
// in the control's DefaultHandler, after the class library's handlers and
// any window-procedure hook, so subclasses and hooks see every message
// first, as on Windows. Changes made in code go through the same events
// as the user's (OnChanging, OnExpanding, ...), as in the class library.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"  // TAlignment

class TCustomTreeView;
class TTreeNodes;
class TTreeNode;
class TCustomListView;
class TListItems;
class TListItem;
class TPageControl;
class TToolBar;
class TStatusBar;

namespace mirvane {

// An item of an OwnedCollection: it knows the control that shows it and its
// place in the collection.
template <typename TOwner>
class OwnedCollectionItem : public TPersistent {
public:
    int Index() const { return FIndex; }

protected:
    OwnedCollectionItem(TOwner* AOwner, int AIndex) : FOwner(AOwner), FIndex(AIndex) {}
    // The control shows the change (none while the item has no owner).
    void Changed() {
        if (FOwner != nullptr) FOwner->Invalidate();
    }
    TOwner* FOwner;

private:
    template <typename, typename>
    friend class OwnedCollection;
    int FIndex;
};

// The items a control owns and shows (list view columns, status bar
// panels), numbered 0..Count-1 in order; every change repaints the control.
template <typename TOwner, typename TItem>
class OwnedCollection : public TPersistent {
public:
    explicit OwnedCollection(TOwner* AOwner) : FOwner(AOwner) {}
    TItem* Add() {
        FItems.push_back(std::make_unique<TItem>(FOwner, Count()));
        Changed();
        return FItems.back().get();
    }
    void Clear() {
        FItems.clear();
        Changed();
    }
    void Delete(int Index) {
        Items(Index);
        FItems.erase(FItems.begin() + Index);
        for (int i = 0; i < Count(); ++i) FItems[static_cast<size_t>(i)]->FIndex = i;
        Changed();
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    TItem* Items(int Index) const {
        if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", Index));
        return FItems[static_cast<size_t>(Index)].get();
    }
    TItem* operator[](int Index) const { return Items(Index); }

private:
    void Changed() {
        if (FOwner != nullptr) FOwner->Invalidate();
    }
    TOwner* FOwner;
    std::vector<std::unique_ptr<TItem>> FItems;
};

// The extent of a text in a font, without a window (layout before painting).
TSize FontTextExtent(TFont* Font, const std::string& Text);
// Whether a component or any owner or parent of a control is being
// destroyed (events then stay silent).
bool IsBeingDestroyed(TControl* Control);
// Called from a control's own destructor: takes it out of its parent and
// out of the screen's focus record while it is still whole.
void DetachControl(TWinControl* Control);
}  // namespace mirvane

// ===========================================================================
// Tree view

enum TNodeAttachMode { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };
enum THitTest {
    htAbove, htBelow, htNowhere, htOnItem, htOnButton, htOnIcon, htOnIndent, htOnLabel, htOnRight,
    htOnStateIcon, htToLeft, htToRight
};
using THitTests = mirvane::SetOf<THitTest>;
enum TSortType { stNone, stData, stText, stBoth };

using TTVChangingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVChangedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVExpandingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;
using TTVCollapsingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowCollapse)>;
using TTVExpandedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVCompareEvent =
    std::function<void(TObject* Sender, TTreeNode* Node1, TTreeNode* Node2, intptr_t Data, int& Compare)>;
// A sort order for CustomSort: negative, 0 or positive as Node1 sorts
// before, with or after Node2.
using TTVCompare = std::function<int(TTreeNode* Node1, TTreeNode* Node2, intptr_t Data)>;

MIRVANE_EXCEPTION_CLASS(ETreeViewError, Exception);

class TTreeNode : public TPersistent {
public:
    explicit TTreeNode(TTreeNodes* AOwner);
    ~TTreeNode() override;
    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;

    // Copies the text, data, images and has-children mark.
    void Assign(TPersistent* Source) override;

    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value);
    void* Data() const { return FData; }
    void SetData(void* Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    int SelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(int Value);
    int StateIndex() const { return FStateIndex; }
    void SetStateIndex(int Value);
    int OverlayIndex() const { return FOverlayIndex; }
    void SetOverlayIndex(int Value);
    // Whether the node shows an expand button; set when a child is added,
    // cleared when the last one goes, settable on its own (lazy filling).
    bool HasChildren() const { return FHasChildren; }
    void SetHasChildren(bool Value);

    // Expanding and collapsing ask OnExpanding / OnCollapsing first and do
    // nothing for a node without the has-children mark. A node whose
    // expansion leaves it without children stays collapsed.
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool Value);
    void Expand(bool Recurse);
    void Collapse(bool Recurse);
    bool Selected() const;
    void SetSelected(bool Value);
    bool Focused() const;
    void SetFocused(bool Value);

    // Navigation. Parent is null for a top-level node.
    TTreeNode* Parent() const;
    TTreeNode* getFirstChild() const { return FFirstChild; }
    TTreeNode* GetFirstChild() const { return FFirstChild; }
    TTreeNode* GetLastChild() const { return FLastChild; }
    TTreeNode* GetNextSibling() const { return FNext; }
    TTreeNode* GetPrevSibling() const { return FPrev; }
    TTreeNode* GetNextChild(TTreeNode* Value) const { return Value != nullptr ? Value->FNext : nullptr; }
    TTreeNode* GetPrevChild(TTreeNode* Value) const { return Value != nullptr ? Value->FPrev : nullptr; }
    // The next and previous node in tree order (depth first).
    TTreeNode* GetNext() const;
    TTreeNode* GetPrev() const;
    // The same among the nodes whose parents are all expanded.
    TTreeNode* GetNextVisible() const;
    TTreeNode* GetPrevVisible() const;
    // Every parent expanded.
    bool IsVisible() const;
    bool HasAsParent(TTreeNode* Value) const;

    int Count() const { return FCount; }
    TTreeNode* Item(int Index) const;
    int IndexOf(TTreeNode* Value) const;
    int Level() const;
    int Index() const;
    int AbsoluteIndex() const;
    bool IsFirstNode() const { return FParent == nullptr || (Parent() == nullptr && FPrev == nullptr); }

    // Deletes the node with its children (OnDeletion for each, children
    // first).
    void Delete();
    void DeleteChildren();
    // Moves the node (with its children) relative to Destination; null
    // Destination with naAdd or naAddChild moves it to the end of the top
    // level. Moving a node below itself raises ETreeViewError.
    void MoveTo(TTreeNode* Destination, TNodeAttachMode Mode);

    // The node's row (TextOnly: its label) in client coordinates; empty
    // while the node is not visible.
    TRect DisplayRect(bool TextOnly) const;
    // Expands the parents and scrolls the node into view.
    void MakeVisible();
    bool AlphaSort();
    bool CustomSort(TTVCompare SortProc, intptr_t Data);

    TTreeNodes* Owner() const { return FOwner; }
    TCustomTreeView* TreeView() const;
    bool Deleting() const { return FDeleting; }
    // The tree's handle for the node (the node itself).
    TTreeNode* ItemId() { return this; }
    // A number no other node of the process had: a dump tells a node kept
    // from a new one that landed at the same address.
    uint64_t Serial() const { return FSerial; }

private:
    friend class TTreeNodes;
    friend class TCustomTreeView;
    void Changed();

    TTreeNodes* FOwner;
    TTreeNode* FParent = nullptr;  // the hidden root for a top-level node
    TTreeNode* FFirstChild = nullptr;
    TTreeNode* FLastChild = nullptr;
    TTreeNode* FNext = nullptr;
    TTreeNode* FPrev = nullptr;
    int FCount = 0;
    std::string FText;
    void* FData = nullptr;
    int FImageIndex = 0;
    int FSelectedIndex = 0;
    int FStateIndex = -1;
    int FOverlayIndex = -1;
    int FTextWidth = -1;        // the label's text width, measured once
    unsigned FTextWidthGen = 0; // in the tree's font of that generation
    bool FHasChildren = false;
    bool FExpanded = false;
    bool FDeleting = false;
    uint64_t FSerial = 0;
    int FRow = -1;          // index among the visible rows ...
    unsigned FRowGen = 0;   // ... of the row list of this generation
};

class TTreeNodes : public TPersistent {
public:
    explicit TTreeNodes(TCustomTreeView* AOwner);
    ~TTreeNodes() override;
    TTreeNodes(const TTreeNodes&) = delete;
    TTreeNodes& operator=(const TTreeNodes&) = delete;

    // Node null means the top level. Add: last sibling of Node; AddFirst:
    // first sibling; AddChild: last child; AddChildFirst: first child;
    // Insert: in front of Node.
    TTreeNode* Add(TTreeNode* Node, const std::string& S) { return AddObject(Node, S, nullptr); }
    TTreeNode* AddObject(TTreeNode* Node, const std::string& S, void* Ptr);
    TTreeNode* AddFirst(TTreeNode* Node, const std::string& S) { return AddObjectFirst(Node, S, nullptr); }
    TTreeNode* AddObjectFirst(TTreeNode* Node, const std::string& S, void* Ptr);
    TTreeNode* AddChild(TTreeNode* Node, const std::string& S) { return AddChildObject(Node, S, nullptr); }
    TTreeNode* AddChildObject(TTreeNode* Node, const std::string& S, void* Ptr);
    TTreeNode* AddChildFirst(TTreeNode* Node, const std::string& S) {
        return AddChildObjectFirst(Node, S, nullptr);
    }
    TTreeNode* AddChildObjectFirst(TTreeNode* Node, const std::string& S, void* Ptr);
    TTreeNode* Insert(TTreeNode* Node, const std::string& S) { return InsertObject(Node, S, nullptr); }
    TTreeNode* InsertObject(TTreeNode* Node, const std::string& S, void* Ptr);

    void Clear();
    void Delete(TTreeNode* Node);
    // Painting and row layout wait until the last EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // Every node of the tree.
    int Count() const { return FCount; }
    TTreeNode* GetFirstNode() const;
    // By absolute index (tree order).
    TTreeNode* Item(int Index) const;
    TCustomTreeView* Owner() const { return FOwner; }

private:
    friend class TTreeNode;
    friend class TCustomTreeView;
    TTreeNode* AttachNew(TTreeNode* Node, const std::string& S, void* Ptr, TNodeAttachMode Mode);
    void Link(TTreeNode* Node, TTreeNode* Destination, TNodeAttachMode Mode);
    void Unlink(TTreeNode* Node);
    void DeleteNode(TTreeNode* Node, bool Notify);

    TCustomTreeView* FOwner;
    std::unique_ptr<TTreeNode> FRoot;  // hidden; its children are the top level
    int FCount = 0;
    int FUpdateCount = 0;
};

class TCustomTreeView : public TCustomControl {
public:
    explicit TCustomTreeView(TComponent* AOwner);
    ~TCustomTreeView() override;
    void BeforeDestruction() override;

    TTreeNodes* Items() const { return FTreeNodes.get(); }
    TTreeNode* Selected() const { return FSelected; }
    // Selecting asks OnChanging and reports OnChange; the node's parents
    // are expanded and it is scrolled into view. Null clears the selection.
    void SetSelected(TTreeNode* Value);
    TTreeNode* TopItem();
    void SetTopItem(TTreeNode* Value);
    TTreeNode* DropTarget() const { return nullptr; }

    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    TCustomImageList* StateImages() const { return FStateImages; }
    void SetStateImages(TCustomImageList* Value);
    int Indent() const { return FIndent; }
    void SetIndent(int Value);
    bool ShowButtons() const { return FShowButtons; }
    void SetShowButtons(bool Value);
    bool ShowLines() const { return FShowLines; }
    void SetShowLines(bool Value);
    bool ShowRoot() const { return FShowRoot; }
    void SetShowRoot(bool Value);
    // Whether the selection is drawn only while the tree has the focus.
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool RightClickSelect() const { return FRightClickSelect; }
    void SetRightClickSelect(bool Value) { FRightClickSelect = Value; }
    bool ToolTips() const { return FToolTips; }
    void SetToolTips(bool Value) { FToolTips = Value; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    // stText / stBoth keep the nodes sorted by text as they are added.
    TSortType SortType() const { return FSortType; }
    void SetSortType(TSortType Value);

    // OnCompare when set, else the texts by the locale-aware comparison;
    // every level. A stable sort.
    bool AlphaSort();
    bool CustomSort(TTVCompare SortProc, intptr_t Data);
    void FullExpand();
    void FullCollapse();

    THitTests GetHitTestInfoAt(int X, int Y);
    // The node on the row at Y (whatever part of the row X is on).
    TTreeNode* GetNodeAt(int X, int Y);
    // The height of one row, and how many rows fit the client area.
    int ItemHeight();
    int VisibleCount();
    // The tooltip window the tree shows clipped labels in.
    HWND ToolTipHandle() const { return FToolTipWnd; }

    TTVChangingEvent OnChanging;
    TTVChangedEvent OnChange;
    TTVExpandingEvent OnExpanding;
    TTVCollapsingEvent OnCollapsing;
    TTVExpandedEvent OnExpanded;
    TTVExpandedEvent OnCollapsed;
    TTVExpandedEvent OnDeletion;
    TTVExpandedEvent OnGetImageIndex;
    TTVExpandedEvent OnGetSelectedIndex;
    TTVCompareEvent OnCompare;

protected:
    // The class library's steps behind the events.
    virtual bool CanChange(TTreeNode* Node);
    virtual void Change(TTreeNode* Node);
    virtual bool CanExpand(TTreeNode* Node);
    virtual void Expand(TTreeNode* Node);
    virtual bool CanCollapse(TTreeNode* Node);
    virtual void Collapse(TTreeNode* Node);
    virtual void Delete(TTreeNode* Node);
    virtual void GetImageIndex(TTreeNode* Node);
    virtual void GetSelectedIndex(TTreeNode* Node);

    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void WndProc(TMessage& Message) override;
    // The native tree: mouse, keys, scrolling, its tooltip's text request.
    void DefaultHandler(TMessage& Message) override;
    void Paint() override;

private:
    friend class TTreeNode;
    friend class TTreeNodes;
    struct RowLayout {
        int Top = 0;
        int ButtonLeft = 0;  // the indent column holding the button
        int StateLeft = 0, StateRight = 0;
        int IconLeft = 0, IconRight = 0;
        int LabelLeft = 0, LabelRight = 0;
    };
    // Row bookkeeping.
    void InvalidateRows();
    void ValidateRows();
    RowLayout Layout(TTreeNode* Node, int Row);
    int RowOf(TTreeNode* Node);
    TTreeNode* NodeOnRow(int Row);
    THitTests HitTest(int X, int Y, TTreeNode** Node);
    void ScrollTo(int TopRow);
    void EnsureRowVisible(TTreeNode* Node);
    // The bars follow the rows, the top row and the widest label when the
    // tree paints.
    void UpdateScrollBar();
    int TextWidthOf(TTreeNode* Node);
    int ContentWidth();
    // Expansion and selection through the events; false when refused.
    bool SetNodeExpanded(TTreeNode* Node, bool Expand);
    bool Select(TTreeNode* Node, bool AskFirst);
    void NodeDeleting(TTreeNode* Node, bool Notify);
    void SortChildren(TTreeNode* Parent, const TTVCompare& Compare, intptr_t Data, bool Recurse);
    void InsertSorted(TTreeNode* Node);
    bool SortsByText() const { return FSortType == stText || FSortType == stBoth; }
    void NodeChanged(TTreeNode* Node);
    bool Updating() const { return FTreeNodes->FUpdateCount > 0; }
    bool EventsAllowed() const;

    // The native tree's share.
    void NativeMouse(TMessage& Message);
    void NativeKey(TMessage& Message);
    void NativeChar(TMessage& Message);
    void NativeNotify(TMessage& Message);
    void NativeMouseMove(int X, int Y);
    void HideToolTip();
    void DrawNode(TCanvas* C, TTreeNode* Node, int Row, const TRect& Client);

    std::unique_ptr<TTreeNodes> FTreeNodes;
    TTreeNode* FSelected = nullptr;
    TTreeNode* FTopItem = nullptr;
    int FTopRow = 0;
    std::vector<TTreeNode*> FRows;
    bool FRowsValid = false;
    TCustomImageList* FImages = nullptr;
    TCustomImageList* FStateImages = nullptr;
    int FIndent = 19;
    bool FShowButtons = true;
    bool FShowLines = true;
    bool FShowRoot = true;
    bool FHideSelection = true;
    bool FReadOnly = false;
    bool FRightClickSelect = false;
    bool FToolTips = true;
    TBorderStyle FBorderStyle = bsSingle;
    TSortType FSortType = stNone;
    bool FInDestruction = false;
    // The tooltip over a clipped label.
    HWND FToolTipWnd = nullptr;
    TTreeNode* FTipNode = nullptr;
    // Type-ahead search.
    std::string FSearch;
    DWORD FSearchTime = 0;
    TTreeNode* FPendingSelect = nullptr;  // the selection after a deletion
    bool FSelectionLost = false;
    unsigned FRowGen = 1;
    // Horizontal scrolling: pixels scrolled, and the content width kept
    // until the rows, a node, the font or the layout settings change.
    int FScrollX = 0;
    unsigned FFontGen = 1;
    unsigned FNodeGen = 1;
    struct ContentKey {
        unsigned Rows = 0, Font = 0, Nodes = 0;
        const void* Images = nullptr;
        const void* StateImages = nullptr;
        int Indent = 0;
        bool ShowRoot = false;
        bool operator==(const ContentKey&) const = default;
    } FContentKey;
    int FContentWidth = 0;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
};

class TTreeView : public TCustomTreeView {
public:
    explicit TTreeView(TComponent* AOwner) : TCustomTreeView(AOwner) {}
};

// ===========================================================================
// List view (report style)

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TItemChange { ctText, ctImage, ctState };
enum TListSortType { lstNone, lstData, lstText, lstBoth };

class TListColumn : public mirvane::OwnedCollectionItem<TCustomListView> {
public:
    TListColumn(TCustomListView* AOwner, int AIndex);
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);

private:
    std::string FCaption;
    int FWidth = 50;
    TAlignment FAlignment = taLeftJustify;
};

class TListColumns : public mirvane::OwnedCollection<TCustomListView, TListColumn> {
public:
    using OwnedCollection::OwnedCollection;
};

class TListItem : public TPersistent {
public:
    explicit TListItem(TListItems* AOwner);
    ~TListItem() override;
    TListItem(const TListItem&) = delete;
    TListItem& operator=(const TListItem&) = delete;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    // The texts of the columns after the first; changes repaint the item.
    TStrings* SubItems() const { return FSubItems.get(); }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    int StateIndex() const { return FStateIndex; }
    void SetStateIndex(int Value);
    void* Data() const { return FData; }
    void SetData(void* Value);
    bool Selected() const { return FSelected; }
    void SetSelected(bool Value);
    bool Focused() const;
    void SetFocused(bool Value);
    int Index() const;
    void Delete();
    void MakeVisible(bool PartialOK);
    // The item's row (TextOnly: its caption cell) in client coordinates.
    TRect DisplayRect(bool TextOnly) const;
    TListItems* Owner() const { return FOwner; }
    TCustomListView* ListView() const;

private:
    friend class TListItems;
    friend class TCustomListView;
    void Changed(TItemChange Change);
    TListItems* FOwner;
    std::string FCaption;
    std::unique_ptr<TStringList> FSubItems;
    int FImageIndex = -1;
    int FStateIndex = -1;
    void* FData = nullptr;
    bool FSelected = false;
    // Where the item last stood: Index() looks there and near it first.
    mutable int FIndexHint = 0;
};

class TListItems : public TPersistent {
public:
    explicit TListItems(TCustomListView* AOwner) : FOwner(AOwner) {}
    ~TListItems() override;
    TListItem* Add();
    TListItem* Insert(int Index);
    void Delete(int Index);
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    int Count() const { return static_cast<int>(FItems.size()); }
    TListItem* Item(int Index) const;
    TListItem* operator[](int Index) const { return Item(Index); }
    int IndexOf(const TListItem* Value) const;
    TCustomListView* Owner() const { return FOwner; }

private:
    friend class TCustomListView;
    friend class TListItem;
    int IndexOfOwn(const TListItem* Item) const;
    TCustomListView* FOwner;
    std::vector<TListItem*> FItems;  // owned
    int FUpdateCount = 0;
};

using TLVColumnClickEvent = std::function<void(TObject* Sender, TListColumn* Column)>;
using TLVCompareEvent =
    std::function<void(TObject* Sender, TListItem* Item1, TListItem* Item2, intptr_t Data, int& Compare)>;
using TLVChangeEvent = std::function<void(TObject* Sender, TListItem* Item, TItemChange Change)>;
using TLVChangingEvent =
    std::function<void(TObject* Sender, TListItem* Item, TItemChange Change, bool& AllowChange)>;
using TLVSelectItemEvent = std::function<void(TObject* Sender, TListItem* Item, bool Selected)>;
using TLVDeletedEvent = std::function<void(TObject* Sender, TListItem* Item)>;
using TLVCompare = std::function<int(TListItem* Item1, TListItem* Item2, intptr_t Data)>;

class TCustomListView : public TCustomControl {
public:
    explicit TCustomListView(TComponent* AOwner);
    ~TCustomListView() override;
    void BeforeDestruction() override;

    TListColumns* Columns() const { return FColumns.get(); }
    TListItems* Items() const { return FItems.get(); }
    // One item selected at a time unless MultiSelect; setting one deselects
    // the other. With MultiSelect: the first selected item, and setting one
    // adds it to the selection (nil clears the selection).
    TListItem* Selected() const;
    void SetSelected(TListItem* Value);
    // A click selects one item, Ctrl+click adds or removes one, Shift+click
    // takes the range from the focused item (ComCtrlsListSelect.cpp).
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool Value);
    int SelCount() const;
    TListItem* ItemFocused() const { return FFocused; }
    void SetItemFocused(TListItem* Value);
    TListItem* TopItem();
    TViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyle(TViewStyle Value);
    bool RowSelect() const { return FRowSelect; }
    void SetRowSelect(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    // Whether the column headers act as buttons (OnColumnClick).
    bool ColumnClick() const { return FColumnClick; }
    void SetColumnClick(bool Value) { FColumnClick = Value; }
    bool ShowColumnHeaders() const { return FShowColumnHeaders; }
    void SetShowColumnHeaders(bool Value);
    TCustomImageList* SmallImages() const { return FSmallImages; }
    void SetSmallImages(TCustomImageList* Value);
    TCustomImageList* StateImages() const { return FStateImages; }
    void SetStateImages(TCustomImageList* Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    TListSortType SortType() const { return FSortType; }
    void SetSortType(TListSortType Value);

    // OnCompare when set, else the captions by the locale-aware comparison.
    bool AlphaSort();
    // A null SortProc sorts through OnCompare. A stable sort.
    bool CustomSort(TLVCompare SortProc, intptr_t Data);
    TListItem* GetItemAt(int X, int Y);
    // The column whose header is at a client point, or -1.
    int ColumnAt(int X, int Y);
    int HeaderHeight();
    int RowHeight();
    void Scroll(int DX, int DY);

    TLVColumnClickEvent OnColumnClick;
    TLVCompareEvent OnCompare;
    TLVChangeEvent OnChange;
    TLVChangingEvent OnChanging;
    TLVSelectItemEvent OnSelectItem;
    TLVDeletedEvent OnDeletion;

protected:
    void CreateParams(TCreateParams& Params) override;
    void DefaultHandler(TMessage& Message) override;
    void WndProc(TMessage& Message) override;
    void Paint() override;
    virtual void ColClick(TListColumn* Column);

private:
    friend class TListItem;
    friend class TListItems;
    void ItemChanged(TListItem* Item, TItemChange Change);
    void ItemDeleting(TListItem* Item);
    bool SelectItem(TListItem* Item);
    // Multiple selection: one item's state, and a pick by click or key.
    void SetItemSelected(TListItem* Item, bool Value);
    void PickItem(TListItem* Item, TShiftState Shift, bool Press = false);
    void ReleasePick();
    void Layout();
    int ColumnLeft(int Index);
    void EnsureVisible(int Index);
    bool EventsAllowed() const;
    // The bars follow the rows (vertical, in items) and the columns'
    // width (horizontal, in pixels) when the list paints.
    void UpdateScrollBars();
    int VisibleRows();

    std::unique_ptr<TListColumns> FColumns;
    std::unique_ptr<TListItems> FItems;
    TListItem* FFocused = nullptr;
    TListItem* FSelectedItem = nullptr;
    TViewStyle FViewStyle = vsIcon;
    bool FRowSelect = false;
    bool FReadOnly = false;
    bool FHideSelection = true;
    bool FColumnClick = true;
    bool FShowColumnHeaders = true;
    TCustomImageList* FSmallImages = nullptr;
    TCustomImageList* FStateImages = nullptr;
    TBorderStyle FBorderStyle = bsSingle;
    TListSortType FSortType = lstNone;
    int FTopIndex = 0;
    int FScrollX = 0;
    int FPressedColumn = -1;
    bool FInDestruction = false;
    bool FMultiSelect = false;
    // A plain press on a selected item of several: the others leave the
    // selection on the release, unless a drag took the press.
    TListItem* FPendingPick = nullptr;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
};

class TListView : public TCustomListView {
public:
    explicit TListView(TComponent* AOwner) : TCustomListView(AOwner) {}
};

// ===========================================================================
// Tab and page controls

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

// The tab row shared by the tab and page controls.
class TCustomTabControl : public TCustomControl {
public:
    explicit TCustomTabControl(TComponent* AOwner);
    ~TCustomTabControl() override;

    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    // 0: from the font (and images).
    int TabHeight() const { return FTabHeight; }
    void SetTabHeight(int Value);
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int Value);
    // Where the pages (or the tab control's contents) go.
    TRect DisplayRect();
    // The rectangle of the tab at a visible-tab index, and the visible tab
    // at a client point (-1 for none).
    TRect TabRect(int Index);
    int IndexOfTabAt(int X, int Y);

    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;

protected:
    void AdjustClientRect(TRect& Rect) override;
    void DefaultHandler(TMessage& Message) override;
    void Paint() override;
    virtual bool CanChange();
    virtual void Change();
    // The tabs shown, in order, and the one selected (-1: none); the base
    // has none (it answers while the derived control is not built yet).
    virtual int VisibleTabCount() { return 0; }
    virtual std::string VisibleTabCaption(int) { return std::string(); }
    virtual int VisibleTabImage(int) { return -1; }
    virtual int SelectedVisibleTab() { return -1; }
    // The user picked a visible tab (already allowed by CanChange).
    virtual void SelectVisibleTab(int) {}
    void TabsChanged();
    int TabRowHeight();
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TCustomImageList* FImages = nullptr;
    int FTabHeight = 0;
    int FTabWidth = 0;
};

class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;

    TPageControl* PageControl() const { return FPageControl; }
    void SetPageControl(TPageControl* Value);
    // Index among all pages.
    int PageIndex() const;
    void SetPageIndex(int Value);
    // Index among the pages that show a tab; -1 when hidden.
    int TabIndex() const;
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool Value);
    // The image its tab shows; -1 (the default): the image of the tab's
    // own index, as the class library's tabs take by default.
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    // A page control as parent makes the sheet one of its pages.
    void SetParent(TWinControl* AParent) override;

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;

protected:
    void Dispatch(TMessage& Message) override;
    void PaintWindow(HDC DC) override;

private:
    friend class TPageControl;
    TPageControl* FPageControl = nullptr;
    bool FTabVisible = true;
    int FImageIndex = -1;
};

class TPageControl : public TCustomTabControl {
public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;

    int PageCount() const { return static_cast<int>(FPages.size()); }
    TTabSheet* Pages(int Index) const;
    TTabSheet* ActivePage() const { return FActivePage; }
    // Shows the page (and hides the last one); no OnChanging / OnChange.
    void SetActivePage(TTabSheet* Page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int Value);
    // The next (or previous) page after CurPage, wrapping round; only
    // pages with a tab when CheckTabVisible.
    TTabSheet* FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible);
    // Activates the next page with a tab, as Ctrl+Tab does (through
    // OnChanging and OnChange).
    void SelectNextPage(bool GoForward);

protected:
    int VisibleTabCount() override;
    std::string VisibleTabCaption(int Index) override;
    int VisibleTabImage(int Index) override;
    int SelectedVisibleTab() override;
    void SelectVisibleTab(int Index) override;
    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages.
    void WndProc(TMessage& Message) override;
    void AlignControls(TControl* AControl, TRect& Rect) override;

private:
    friend class TTabSheet;
    void InsertPage(TTabSheet* Page);
    void RemovePage(TTabSheet* Page);
    TTabSheet* VisiblePage(int Index);
    std::vector<TTabSheet*> FPages;
    TTabSheet* FActivePage = nullptr;
};

class TTabControl : public TCustomTabControl {
public:
    explicit TTabControl(TComponent* AOwner);
    ~TTabControl() override;

    // The tab captions; changes show at once.
    TStrings* Tabs() const { return FTabs.get(); }
    void SetTabs(TStrings* Value);
    int TabIndex() const { return FTabIndex; }
    // No OnChanging / OnChange, as in the class library.
    void SetTabIndex(int Value);

protected:
    int VisibleTabCount() override;
    std::string VisibleTabCaption(int Index) override;
    int VisibleTabImage(int Index) override;
    int SelectedVisibleTab() override;
    void SelectVisibleTab(int Index) override;

private:
    std::unique_ptr<TStringList> FTabs;
    int FTabIndex = -1;
};

// ===========================================================================
// Tool bar

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolButton : public TGraphicControl {
public:
    explicit TToolButton(TComponent* AOwner);
    ~TToolButton() override;
    void SetParent(TWinControl* AParent) override;

    TToolButtonStyle Style() const { return FStyle; }
    void SetStyle(TToolButtonStyle Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    // A check button's state (and a pressed look for the others).
    bool Down() const { return FDown; }
    void SetDown(bool Value);
    // Adjacent grouped check buttons act as one group: one is down at most.
    bool Grouped() const { return FGrouped; }
    void SetGrouped(bool Value) { FGrouped = Value; }
    // A group may have no button down.
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
    bool Indeterminate() const { return FIndeterminate; }
    void SetIndeterminate(bool Value);
    int Index() const;
    TToolBar* ToolBar() const;
    void Click() override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Dispatch(TMessage& Message) override;

private:
    friend class TToolBar;
    void UpdateGroup();
    TToolButtonStyle FStyle = tbsButton;
    int FImageIndex = -1;
    bool FDown = false;
    bool FGrouped = false;
    bool FAllowAllUp = false;
    bool FIndeterminate = false;
    bool FPressed = false;  // the mouse holds it
    bool FHot = false;      // the mouse is over it
};

class TToolBar : public TWinControl {
public:
    explicit TToolBar(TComponent* AOwner);
    ~TToolBar() override;

    int ButtonCount() const { return static_cast<int>(FButtons.size()); }
    TToolButton* Buttons(int Index) const;
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    TCustomImageList* DisabledImages() const { return FDisabledImages; }
    void SetDisabledImages(TCustomImageList* Value);
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int Value);
    int ButtonHeight() const { return FButtonHeight; }
    void SetButtonHeight(int Value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    bool ShowCaptions() const { return FShowCaptions; }
    void SetShowCaptions(bool Value);
    // Lays the buttons out from the left in their order.
    void ArrangeButtons();

protected:
    void PaintWindow(HDC DC) override;
    void AlignControls(TControl* AControl, TRect& Rect) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TToolButton;
    std::vector<TToolButton*> FButtons;
    TCustomImageList* FImages = nullptr;
    TCustomImageList* FDisabledImages = nullptr;
    int FButtonWidth = 23;
    int FButtonHeight = 22;
    bool FFlat = false;
    bool FShowCaptions = false;
    bool FArranging = false;
};

// ===========================================================================
// Status bar

enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };
enum TStatusPanelStyle { psText, psOwnerDraw };

class TStatusPanel : public mirvane::OwnedCollectionItem<TStatusBar> {
public:
    TStatusPanel(TStatusBar* AOwner, int AIndex) : OwnedCollectionItem(AOwner, AIndex) {}
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value);
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TStatusPanelBevel Bevel() const { return FBevel; }
    void SetBevel(TStatusPanelBevel Value);

private:
    std::string FText;
    int FWidth = 50;
    TAlignment FAlignment = taLeftJustify;
    TStatusPanelBevel FBevel = pbLowered;
};

class TStatusPanels : public mirvane::OwnedCollection<TStatusBar, TStatusPanel> {
public:
    using OwnedCollection::OwnedCollection;
};

class TStatusBar : public TWinControl {
public:
    explicit TStatusBar(TComponent* AOwner);
    ~TStatusBar() override;

    TStatusPanels* Panels() const { return FPanels.get(); }
    // One panel across the bar showing SimpleText.
    bool SimplePanel() const { return FSimplePanel; }
    void SetSimplePanel(bool Value);
    const std::string& SimpleText() const { return FSimpleText; }
    void SetSimpleText(const std::string& Value);
    bool SizeGrip() const { return FSizeGrip; }
    void SetSizeGrip(bool Value);
    // The rectangle of a panel (the last one reaches the grip); the simple
    // panel for -1.
    TRect PanelRect(int Index);

protected:
    void PaintWindow(HDC DC) override;
    void Dispatch(TMessage& Message) override;

private:
    std::unique_ptr<TStatusPanels> FPanels;
    bool FSimplePanel = false;
    std::string FSimpleText;
    bool FSizeGrip = true;
};

// ===========================================================================
// Progress bar and up-down

enum TProgressBarOrientation { pbHorizontal, pbVertical };

class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent* AOwner);
    ~TProgressBar() override;

    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    // Kept within Min..Max.
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    int Step() const { return FStep; }
    void SetStep(int Value) { FStep = Value; }
    // Advances by Step, wrapping to Min past Max as the native bar does.
    void StepIt();
    void StepBy(int Delta);
    bool Smooth() const { return FSmooth; }
    void SetSmooth(bool Value);
    TProgressBarOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TProgressBarOrientation Value);

protected:
    void PaintWindow(HDC DC) override;
    void CreateParams(TCreateParams& Params) override;

private:
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FStep = 10;
    bool FSmooth = false;
    TProgressBarOrientation FOrientation = pbHorizontal;
};

enum TUDBtnType { btNext, btPrev };
enum TUDOrientation { udHorizontal, udVertical };
enum TUDAlignButton { udLeft, udRight };
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;
using TUDChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

// Two arrow buttons that step Position; the associated control shows it.
class TUpDown : public TCustomControl {
public:
    explicit TUpDown(TComponent* AOwner);
    ~TUpDown() override;

    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    int Position() const { return FPosition; }
    // Kept within Min..Max; the associated control's text follows.
    void SetPosition(int Value);
    int Increment() const { return FIncrement; }
    void SetIncrement(int Value) { FIncrement = Value; }
    bool Wrap() const { return FWrap; }
    void SetWrap(bool Value) { FWrap = Value; }
    bool Thousands() const { return FThousands; }
    void SetThousands(bool Value);
    TUDOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TUDOrientation Value);
    TUDAlignButton AlignButton() const { return FAlignButton; }
    void SetAlignButton(TUDAlignButton Value);
    // Placed beside the associated control, which shows Position; its text
    // is read back (when it is a number) before each step.
    TWinControl* Associate() const { return FAssociate; }
    void SetAssociate(TWinControl* Value);
    // A step as a click on a button does (OnChanging, then OnClick).
    using TCustomControl::Click;
    void Click(TUDBtnType Button);

    TUDClickEvent OnClick;
    TUDChangingEvent OnChanging;

protected:
    void Paint() override;
    void DefaultHandler(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void UpdateAssociate();
    void PlaceBesideAssociate();
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FIncrement = 1;
    bool FWrap = false;
    bool FThousands = true;
    TUDOrientation FOrientation = udVertical;
    TUDAlignButton FAlignButton = udRight;
    TWinControl* FAssociate = nullptr;
    int FPressed = -1;  // the button held: 0 next (up), 1 prev (down)
};

// ===========================================================================
// Rich edit: a memo whose characters carry their own font (name, size,
// style, colour). What is typed or inserted takes the attributes set for
// the insertion point, else those of the character before it.

class TCustomRichEdit;
enum TAttributeType { atSelected, atDefaultText };

class TTextAttributes : public TPersistent {
public:
    TTextAttributes(TCustomRichEdit* AOwner, TAttributeType AType) : FOwner(AOwner), FType(AType) {}
    TColor Color() const;
    void SetColor(TColor Value);
    std::string Name() const;
    void SetName(const std::string& Value);
    int Size() const;
    void SetSize(int Value);
    int Height() const;
    void SetHeight(int Value);
    TFontStyles Style() const;
    void SetStyle(TFontStyles Value);
    // From a TFont or other attributes; a TFont takes them as well.
    void Assign(TPersistent* Source) override;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    TFont* Current() const;
    void Change(const std::function<void(TFont&)>& Edit);
    TCustomRichEdit* FOwner;
    TAttributeType FType;
};

class TCustomRichEdit : public TCustomMemo {
public:
    explicit TCustomRichEdit(TComponent* AOwner);
    ~TCustomRichEdit() override;

    // The selected text's attributes (those of its first character); with
    // nothing selected, the attributes the next insertion gets. Setting
    // them changes every selected character, or the insertion point's.
    TTextAttributes* SelAttributes() const { return FSelAttributes.get(); }
    // The control's own font: characters never given attributes of their
    // own show in it.
    TTextAttributes* DefAttributes() const { return FDefAttributes.get(); }
    // The font the character at an offset shows in.
    TFont* CharFont(int Offset) { return FontAt(Offset); }

protected:
    void Change() override;
    TFont* FontAt(int Offset) override;

private:
    friend class TTextAttributes;
    void Sync();
    int FontIndex(const TFont& Font);
    TFont* SelectionFont();
    void ApplyToSelection(const std::function<void(TFont&)>& Edit);

    std::unique_ptr<TTextAttributes> FSelAttributes;
    std::unique_ptr<TTextAttributes> FDefAttributes;
    std::vector<std::unique_ptr<TFont>> FFonts;  // [0] unused: the control's font
    std::vector<uint16_t> FAttrs;                // per byte of the text
    std::string FAttrText;                       // the text FAttrs describes
    int FPending = -1;       // the insertion point's attributes, or -1
    int FPendingAt = -1;     // where the caret was when they were set
    std::unique_ptr<TFont> FProbe;  // reported for the insertion point
};

class TRichEdit : public TCustomRichEdit {
public:
    explicit TRichEdit(TComponent* AOwner) : TCustomRichEdit(AOwner) {}
};

// ===========================================================================
// Hot-key control: shows a key combination ("Ctrl+Shift+F5") and takes the
// one the user presses.

enum THKModifier { hkShift, hkCtrl, hkAlt, hkExt };
using THKModifiers = mirvane::SetOf<THKModifier>;
enum THKInvalidKey { hcNone, hcShift, hcCtrl, hcAlt, hcShiftCtrl, hcShiftAlt, hcCtrlAlt, hcShiftCtrlAlt };
using THKInvalidKeys = mirvane::SetOf<THKInvalidKey>;

class TCustomHotKey : public TCustomControl {
public:
    explicit TCustomHotKey(TComponent* AOwner);

    // Key code in the low byte, scShift / scCtrl / scAlt above (the menus'
    // shortcut encoding).
    WORD HotKey() const { return FHotKey; }
    void SetHotKey(WORD Value);
    // Modifier combinations that may not be used alone with a key; such a
    // press gets Modifiers instead.
    THKInvalidKeys InvalidKeys() const { return FInvalidKeys; }
    void SetInvalidKeys(THKInvalidKeys Value) { FInvalidKeys = Value; }
    THKModifiers Modifiers() const { return FModifiers; }
    void SetModifiers(THKModifiers Value) { FModifiers = Value; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);

    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& Params) override;
    void DefaultHandler(TMessage& Message) override;
    void WndProc(TMessage& Message) override;
    void Paint() override;
    virtual void Change();

private:
    void AdjustHeight();
    std::string DisplayText();

    WORD FHotKey = 0;
    THKInvalidKeys FInvalidKeys{hcNone, hcShift};
    THKModifiers FModifiers{hkAlt};
    bool FAutoSize = true;
    // While modifiers are held with no key yet, they show alone.
    WORD FHeldModifiers = 0;
};

class THotKey : public TCustomHotKey {
public:
    using TCustomHotKey::TCustomHotKey;
};
