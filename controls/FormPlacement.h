// A form as the placement records see it (core/project/WindowPlacementSettings.h):
// its bounds, state and the screen. A floating form sits in no dock panel;
// a form that can dock answers its panel by overriding HostDockPanel.
#pragma once

#include "core/project/WindowPlacementSettings.h"
#include "vcl/Forms.h"

class TFormPlacement : public TPlacementForm {
public:
    explicit TFormPlacement(TCustomForm* AForm) : FForm(AForm) {}
    int Left() const override { return FForm->Left(); }
    int Top() const override { return FForm->Top(); }
    int Width() const override { return FForm->Width(); }
    int Height() const override { return FForm->Height(); }
    void SetLeft(int Value) override { FForm->SetLeft(Value); }
    void SetTop(int Value) override { FForm->SetTop(Value); }
    void SetWidth(int Value) override { FForm->SetWidth(Value); }
    void SetHeight(int Value) override { FForm->SetHeight(Value); }
    uint8_t WindowState() const override { return static_cast<uint8_t>(FForm->WindowState()); }
    // A stored state beyond maximised is not one the form has.
    void SetWindowState(uint8_t Value) override {
        if (Value <= wsMaximized) FForm->SetWindowState(static_cast<TWindowState>(Value));
    }
    bool Visible() const override { return FForm->Visible(); }
    int ScreenWidth() const override { return Screen->Width(); }
    int ScreenHeight() const override { return Screen->Height(); }
    TPlacementDockPanel* HostDockPanel() override { return nullptr; }

private:
    TCustomForm* FForm;
};
