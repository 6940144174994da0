// Tab controls and page controls: a row of tabs over a raised frame.
#include <algorithm>

#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace {
// Space the frame leaves around the display area.
constexpr int kFrameInset = 4;
}  // namespace

// ===========================================================================
// TCustomTabControl

TCustomTabControl::TCustomTabControl(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 289, 193);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clBtnFace);
    SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
}

// The derived controls leave their parent in their own destructors, while
// their tabs can still be asked for.
TCustomTabControl::~TCustomTabControl() = default;

void TCustomTabControl::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages) SetImages(nullptr);
}

void TCustomTabControl::SetImages(TCustomImageList* Value) {
    if (FImages == Value) return;
    if (FImages != nullptr) FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (FImages != nullptr) FImages->FreeNotification(this);
    TabsChanged();
}

void TCustomTabControl::SetTabHeight(int Value) {
    FTabHeight = std::max(0, Value);
    TabsChanged();
}

void TCustomTabControl::SetTabWidth(int Value) {
    FTabWidth = std::max(0, Value);
    TabsChanged();
}

void TCustomTabControl::TabsChanged() {
    Realign();
    Invalidate();
}

int TCustomTabControl::TabRowHeight() {
    if (VisibleTabCount() == 0) return 0;
    if (FTabHeight > 0) return FTabHeight + 2;
    int h = mirvane::FontTextExtent(Font(), "").cy + 5;
    if (FImages != nullptr) h = std::max(h, FImages->Height() + 4);
    return h + 2;
}

TRect TCustomTabControl::DisplayRect() {
    TRect c = GetClientRect();
    return TRect(kFrameInset, TabRowHeight() + kFrameInset, std::max<LONG>(kFrameInset, c.right - kFrameInset),
                 std::max<LONG>(TabRowHeight() + kFrameInset, c.bottom - kFrameInset));
}

void TCustomTabControl::AdjustClientRect(TRect& Rect) { Rect = DisplayRect(); }

TRect TCustomTabControl::TabRect(int Index) {
    int count = VisibleTabCount();
    if (Index < 0 || Index >= count) return TRect();
    int row = TabRowHeight();
    int x = 2;
    for (int i = 0; i <= Index; ++i) {
        int w = FTabWidth;
        if (w == 0) {
            w = mirvane::FontTextExtent(Font(), VisibleTabCaption(i)).cx + 12;
            if (FImages != nullptr && VisibleTabImage(i) >= 0) w += FImages->Width() + 3;
        }
        if (i == Index) return TRect(x, 2, x + w, row);
        x += w;
    }
    return TRect();
}

int TCustomTabControl::IndexOfTabAt(int X, int Y) {
    int selected = SelectedVisibleTab();
    // The selected tab stands out over its neighbours.
    if (selected >= 0) {
        TRect r = TabRect(selected);
        InflateRect(&r, 2, 0);
        r.top -= 2;
        if (PtInRect(&r, POINT{X, Y})) return selected;
    }
    for (int i = 0; i < VisibleTabCount(); ++i) {
        TRect r = TabRect(i);
        if (PtInRect(&r, POINT{X, Y})) return i;
    }
    return -1;
}

bool TCustomTabControl::CanChange() {
    bool allow = true;
    if (OnChanging && !mirvane::IsBeingDestroyed(this)) OnChanging(this, allow);
    return allow;
}

void TCustomTabControl::Change() {
    if (OnChange && !mirvane::IsBeingDestroyed(this)) OnChange(this);
}

void TCustomTabControl::DefaultHandler(TMessage& Message) {
    std::weak_ptr<bool> alive = AliveToken();
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        Message.Result = DLGC_WANTARROWS;
        return;
    case WM_LBUTTONDOWN: {
        int tab = IndexOfTabAt(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
        if (tab < 0) break;
        if (!Focused() && CanFocus()) {
            SetFocus();
            if (alive.expired()) return;
        }
        if (tab != SelectedVisibleTab() && CanChange() && !alive.expired()) {
            SelectVisibleTab(tab);
            if (!alive.expired()) Change();
        }
        break;
    }
    case WM_KEYDOWN: {
        int count = VisibleTabCount();
        int cur = SelectedVisibleTab();
        int next = cur;
        if (Message.WParam == VK_LEFT) next = cur - 1;
        else if (Message.WParam == VK_RIGHT) next = cur + 1;
        if (next != cur && next >= 0 && next < count && CanChange() && !alive.expired()) {
            SelectVisibleTab(next);
            if (!alive.expired()) Change();
        }
        break;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Invalidate();
        break;
    default:
        break;
    }
    if (!alive.expired()) TCustomControl::DefaultHandler(Message);
}

void TCustomTabControl::Paint() {
    TCanvas* c = Canvas();
    TRect client = GetClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(client);
    int row = TabRowHeight();
    TRect frame(0, row, client.right, client.bottom);
    Frame3D(c, frame, clBtnHighlight, cl3DDkShadow, 1);
    Frame3D(c, frame, cl3DLight, clBtnShadow, 1);
    c->Font()->Assign(Font());
    int selected = SelectedVisibleTab();
    int textH = c->TextHeight("Wg");
    auto drawTab = [&](int i) {
        TRect r = TabRect(i);
        bool sel = i == selected;
        if (sel) {
            InflateRect(&r, 2, 0);
            r.top -= 2;
            r.bottom += 1;  // over the frame line
        }
        c->Brush()->SetColor(Color());
        c->FillRect(TRect(r.left + 1, r.top + 1, r.right - 1, r.bottom));
        c->Pen()->SetColor(clBtnHighlight);
        c->MoveTo(r.left, r.bottom - 1);
        c->LineTo(r.left, r.top + 2);
        c->LineTo(r.left + 2, r.top);
        c->LineTo(r.right - 2, r.top);
        c->Pen()->SetColor(cl3DDkShadow);
        c->MoveTo(r.right - 1, r.top + 1);
        c->LineTo(r.right - 1, r.bottom);
        c->Pen()->SetColor(clBtnShadow);
        c->MoveTo(r.right - 2, r.top + 1);
        c->LineTo(r.right - 2, r.bottom);
        int x = r.left + 6;
        int image = VisibleTabImage(i);
        if (FImages != nullptr && image >= 0) {
            FImages->Draw(c, x, r.top + (r.Height() - FImages->Height()) / 2, image, Enabled());
            x += FImages->Width() + 3;
        }
        std::string caption = VisibleTabCaption(i);
        c->Brush()->SetStyle(bsClear);
        c->Font()->SetColor(Enabled() ? clBtnText : clGrayText);
        c->TextOut(x, r.top + (r.Height() - textH) / 2, caption);
        c->Brush()->SetStyle(bsSolid);
        if (sel && Focused()) {
            TRect focus(x - 1, r.top + 3, x + c->TextWidth(caption) + 1, r.bottom - 2);
            c->DrawFocusRect(focus);
        }
    };
    for (int i = 0; i < VisibleTabCount(); ++i)
        if (i != selected) drawTab(i);
    if (selected >= 0) drawTab(selected);
}

// ===========================================================================
// TTabSheet

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
    SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
    SetVisible(false);
    SetAlign(alNone);
}

TTabSheet::~TTabSheet() {
    mirvane::DetachControl(this);
}

void TTabSheet::SetParent(TWinControl* AParent) {
    auto* pc = dynamic_cast<TPageControl*>(AParent);
    if (pc != nullptr || FPageControl != nullptr) {
        if (pc != FPageControl) SetPageControl(pc);
        if (pc != nullptr || AParent == nullptr) return;
    }
    TWinControl::SetParent(AParent);
}

void TTabSheet::SetPageControl(TPageControl* Value) {
    if (FPageControl == Value) return;
    if (FPageControl != nullptr) FPageControl->RemovePage(this);
    TWinControl::SetParent(Value);
    if (Value != nullptr) Value->InsertPage(this);
}

int TTabSheet::PageIndex() const {
    if (FPageControl == nullptr) return -1;
    auto& pages = FPageControl->FPages;
    auto it = std::find(pages.begin(), pages.end(), this);
    return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

void TTabSheet::SetPageIndex(int Value) {
    if (FPageControl == nullptr) return;
    auto& pages = FPageControl->FPages;
    int cur = PageIndex();
    Value = std::clamp(Value, 0, static_cast<int>(pages.size()) - 1);
    if (cur < 0 || cur == Value) return;
    pages.erase(pages.begin() + cur);
    pages.insert(pages.begin() + Value, this);
    FPageControl->TabsChanged();
}

int TTabSheet::TabIndex() const {
    if (FPageControl == nullptr || !FTabVisible) return -1;
    int index = 0;
    for (TTabSheet* p : FPageControl->FPages) {
        if (p == this) return index;
        if (p->FTabVisible) ++index;
    }
    return -1;
}

void TTabSheet::SetTabVisible(bool Value) {
    if (FTabVisible == Value) return;
    FTabVisible = Value;
    if (FPageControl != nullptr) FPageControl->TabsChanged();
}

void TTabSheet::SetImageIndex(int Value) {
    FImageIndex = Value;
    if (FPageControl != nullptr) FPageControl->Invalidate();
}

void TTabSheet::Dispatch(TMessage& Message) {
    TWinControl::Dispatch(Message);
    if (Message.Msg == CM_TEXTCHANGED && FPageControl != nullptr) FPageControl->TabsChanged();
}

void TTabSheet::PaintWindow(HDC DC) {
    RECT r{0, 0, ClientWidth(), ClientHeight()};
    HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
    FillRect(DC, &r, brush);
    DeleteObject(brush);
}

// ===========================================================================
// TPageControl

TPageControl::TPageControl(TComponent* AOwner) : TCustomTabControl(AOwner) {}

TPageControl::~TPageControl() {
    mirvane::DetachControl(this);
    // The sheets are freed as children after this; they must not reach back.
    for (TTabSheet* p : FPages) p->FPageControl = nullptr;
    FPages.clear();
    FActivePage = nullptr;
}

TTabSheet* TPageControl::Pages(int Index) const {
    if (Index < 0 || Index >= PageCount()) throw EListError(Format("List index out of bounds (%d)", Index));
    return FPages[static_cast<size_t>(Index)];
}

void TPageControl::InsertPage(TTabSheet* Page) {
    FPages.push_back(Page);
    Page->FPageControl = this;
    TRect d = DisplayRect();
    Page->SetBounds(d.left, d.top, d.Width(), d.Height());
    if (FActivePage == nullptr) SetActivePage(Page);
    TabsChanged();
}

void TPageControl::RemovePage(TTabSheet* Page) {
    auto it = std::find(FPages.begin(), FPages.end(), Page);
    if (it == FPages.end()) return;
    if (FActivePage == Page) {
        TTabSheet* next = FindNextPage(Page, true, false);
        if (next == Page) next = nullptr;
        SetActivePage(next);
    }
    FPages.erase(std::find(FPages.begin(), FPages.end(), Page));
    Page->FPageControl = nullptr;
    if (!mirvane::IsBeingDestroyed(this)) TabsChanged();
}

void TPageControl::SetActivePage(TTabSheet* Page) {
    if (Page != nullptr && Page->FPageControl != this) return;
    if (FActivePage == Page) return;
    TCustomForm* form = GetParentForm(this);
    bool focusInside = form != nullptr && FActivePage != nullptr && form->ActiveControl() != nullptr &&
                       FActivePage->ContainsControl(form->ActiveControl());
    TTabSheet* old = FActivePage;
    if (Page != nullptr) {
        Page->BringToFront();
        Page->SetVisible(true);
        if (Page->OnShow) Page->OnShow(Page);
    }
    FActivePage = Page;
    if (old != nullptr) {
        if (focusInside && CanFocus()) SetFocus();
        old->SetVisible(false);
        if (old->OnHide) old->OnHide(old);
    }
    Invalidate();
}

int TPageControl::ActivePageIndex() const { return FActivePage != nullptr ? FActivePage->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int Value) {
    if (Value < 0 || Value >= PageCount()) SetActivePage(nullptr);
    else SetActivePage(Pages(Value));
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) {
    int count = PageCount();
    if (count == 0) return nullptr;
    auto it = std::find(FPages.begin(), FPages.end(), CurPage);
    int start = it == FPages.end() ? (GoForward ? count - 1 : 0) : static_cast<int>(it - FPages.begin());
    int i = start;
    do {
        i = GoForward ? (i + 1) % count : (i + count - 1) % count;
        TTabSheet* page = FPages[static_cast<size_t>(i)];
        if (!CheckTabVisible || page->FTabVisible) return page;
    } while (i != start);
    return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward) {
    TTabSheet* page = FindNextPage(FActivePage, GoForward, true);
    if (page == nullptr || page == FActivePage) return;
    std::weak_ptr<bool> alive = AliveToken();
    if (!CanChange() || alive.expired()) return;
    SetActivePage(page);
    Change();
}

TTabSheet* TPageControl::VisiblePage(int Index) {
    int i = 0;
    for (TTabSheet* p : FPages)
        if (p->FTabVisible && i++ == Index) return p;
    return nullptr;
}

int TPageControl::VisibleTabCount() {
    return static_cast<int>(std::count_if(FPages.begin(), FPages.end(), [](TTabSheet* p) { return p->FTabVisible; }));
}

std::string TPageControl::VisibleTabCaption(int Index) {
    TTabSheet* p = VisiblePage(Index);
    return p != nullptr ? p->Caption() : std::string();
}

int TPageControl::VisibleTabImage(int Index) {
    TTabSheet* p = VisiblePage(Index);
    if (p == nullptr) return -1;
    return p->FImageIndex >= 0 ? p->FImageIndex : Index;
}

int TPageControl::SelectedVisibleTab() { return FActivePage != nullptr ? FActivePage->TabIndex() : -1; }

void TPageControl::SelectVisibleTab(int Index) { SetActivePage(VisiblePage(Index)); }

void TPageControl::WndProc(TMessage& Message) {
    if (Message.Msg == CM_DIALOGKEY && Message.WParam == VK_TAB && GetKeyState(VK_CONTROL) < 0 &&
        HandleAllocated() && (Focused() || IsChild(Handle(), GetFocus()))) {
        SelectNextPage(GetKeyState(VK_SHIFT) >= 0);
        Message.Result = 1;
        return;
    }
    TCustomTabControl::WndProc(Message);
}

void TPageControl::AlignControls(TControl* AControl, TRect& Rect) {
    TRect d = DisplayRect();
    for (TTabSheet* p : FPages) p->SetBounds(d.left, d.top, d.Width(), d.Height());
    TCustomTabControl::AlignControls(AControl, Rect);
}

// ===========================================================================
// TTabControl

TTabControl::TTabControl(TComponent* AOwner) : TCustomTabControl(AOwner), FTabs(std::make_unique<TStringList>()) {
    FTabs->OnChange = [this](TObject*) {
        if (FTabIndex >= FTabs->Count()) FTabIndex = FTabs->Count() - 1;
        if (FTabIndex < 0 && FTabs->Count() > 0) FTabIndex = 0;
        TabsChanged();
    };
}

TTabControl::~TTabControl() {
    mirvane::DetachControl(this);
    FTabs->OnChange = nullptr;
}

void TTabControl::SetTabs(TStrings* Value) { FTabs->Assign(Value); }

void TTabControl::SetTabIndex(int Value) {
    if (Value < -1 || Value >= FTabs->Count()) return;
    FTabIndex = Value;
    Invalidate();
}

int TTabControl::VisibleTabCount() { return FTabs->Count(); }
std::string TTabControl::VisibleTabCaption(int Index) {
    return Index >= 0 && Index < FTabs->Count() ? FTabs->Strings(Index) : std::string();
}
int TTabControl::VisibleTabImage(int Index) { return Index; }
int TTabControl::SelectedVisibleTab() { return FTabIndex; }
void TTabControl::SelectVisibleTab(int Index) { SetTabIndex(Index); }
