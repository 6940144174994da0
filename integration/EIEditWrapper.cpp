#include "integration/EIEditWrapper.h"

#include <array>
#include <cstddef>
#include <utility>

#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace {

// The window procedures a wrapper can be given: distinct functions, each
// bound to one slot. A slot whose wrapper went while another hook sat on
// top of it in the control's chain keeps forwarding to the procedure below
// until that window is gone, so the other hook's chain stays whole.
constexpr size_t kSlotCount = 256;

struct Slot {
    TEIEditWrapper* Wrapper = nullptr;
    WNDPROC Forward = nullptr;
    HWND Window = nullptr;
    bool Used = false;
};

std::array<Slot, kSlotCount>& Slots() {
    static std::array<Slot, kSlotCount> slots;
    return slots;
}

LRESULT SlotDispatch(size_t Index, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    Slot& s = Slots()[Index];
    if (s.Wrapper != nullptr) return s.Wrapper->MessageProc(Msg, WParam, LParam);
    if (s.Forward != nullptr) return CallWindowProcA(s.Forward, Wnd, Msg, WParam, LParam);
    return DefWindowProcA(Wnd, Msg, WParam, LParam);
}

template <size_t N>
LRESULT SlotProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    return SlotDispatch(N, Wnd, Msg, WParam, LParam);
}

template <size_t... N>
constexpr std::array<WNDPROC, sizeof...(N)> MakeSlotProcs(std::index_sequence<N...>) {
    return {&SlotProc<N>...};
}

constexpr std::array<WNDPROC, kSlotCount> kSlotProcs = MakeSlotProcs(std::make_index_sequence<kSlotCount>());

int AcquireSlot(TEIEditWrapper* Wrapper, HWND Window) {
    auto& slots = Slots();
    for (size_t i = 0; i < kSlotCount; ++i) {
        Slot& s = slots[i];
        // A forwarding slot is free again once its window is gone.
        if (s.Used && s.Wrapper == nullptr && !IsWindow(s.Window)) s = Slot();
        if (!s.Used) {
            s = Slot{Wrapper, nullptr, Window, true};
            return static_cast<int>(i);
        }
    }
    return -1;
}

void ReleaseSlot(int Index, WNDPROC Forward) {
    Slot& s = Slots()[static_cast<size_t>(Index)];
    if (Forward != nullptr) {
        s.Wrapper = nullptr;
        s.Forward = Forward;
    } else {
        s = Slot();
    }
}

WNDPROC CurrentProc(HWND Wnd) { return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Wnd, GWLP_WNDPROC)); }

}  // namespace

TComponent* TEIEditWrapper::CheckOwner(TComponent* AOwner) {
    if (AOwner == nullptr || UpperCase(AOwner->ClassName()) != "TEDITCONTROL")
        throw Exception("Invalid create class for TEIEditWrapper");
    return AOwner;
}

TEIEditWrapper::TEIEditWrapper(TComponent* AOwner, TEIMessageEvent ABefore, TEIMessageEvent AAfter)
    : TComponent(CheckOwner(AOwner)),
      // The class is known by name only; a control of that name that has no
      // window cannot be hooked and stays unhooked.
      EditControl(dynamic_cast<TWinControl*>(AOwner)),
      OnBeforeMessage(std::move(ABefore)),
      OnAfterMessage(std::move(AAfter)) {
    Hook();
}

TEIEditWrapper::~TEIEditWrapper() { Unhook(); }

void TEIEditWrapper::Hook() {
    if (Owner() == nullptr || EditControl == nullptr || FSlot >= 0) return;
    HWND wnd = EditControl->Handle();
    int slot = AcquireSlot(this, wnd);
    if (slot < 0) return;
    WNDPROC made = kSlotProcs[static_cast<size_t>(slot)];
    WNDPROC old = CurrentProc(wnd);
    SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(made));
    if (old == nullptr || CurrentProc(wnd) != made) {
        // Not installed: leave the window as it was, without a message.
        if (IsWindow(wnd) && CurrentProc(wnd) == made)
            SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        ReleaseSlot(slot, nullptr);
        OldWndProc = nullptr;
        NewWndProc = nullptr;
        return;
    }
    FSlot = slot;
    FHandle = wnd;
    OldWndProc = old;
    NewWndProc = made;
}

void TEIEditWrapper::Unhook() {
    if (FSlot >= 0) {
        WNDPROC forward = nullptr;
        if (Owner() != nullptr && OldWndProc != nullptr && IsWindow(FHandle)) {
            if (CurrentProc(FHandle) == NewWndProc)
                SetWindowLongPtrA(FHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OldWndProc));
            else
                forward = OldWndProc;  // another hook sits above: keep its chain whole
        }
        ReleaseSlot(FSlot, forward);
    }
    FSlot = -1;
    FHandle = nullptr;
    OldWndProc = nullptr;
    NewWndProc = nullptr;
}

LRESULT TEIEditWrapper::MessageProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Owner() == nullptr) return 0;
    TMessage message{Msg, WParam, LParam, 0};
    const TMessage copy = message;
    // Taken now: a handler may free the control, and the wrapper with it.
    std::weak_ptr<bool> alive = FAlive;
    HWND wnd = FHandle;
    WNDPROC old = OldWndProc;
    // Failures end here, at the window procedure's edge; the editor still
    // gets its message.
    auto run = [&](const TEIMessageEvent& Event) {
        if (!Event) return;
        TEIMessageEvent handler = Event;  // the handler may clear the event
        mirvane::CallAtEdge(this, alive, [&] { handler(this, copy, message); });
    };
    run(OnBeforeMessage);
    if (message.Result != 1 && old != nullptr && IsWindow(wnd))
        message.Result = CallWindowProcA(old, wnd, message.Msg, message.WParam, message.LParam);
    if (!alive.expired()) run(OnAfterMessage);
    return message.Result;
}
