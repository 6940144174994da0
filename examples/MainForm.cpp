//---------------------------------------------------------------------------
#include <vcl.h>
#pragma hdrstop

#include "MainForm.h"
//---------------------------------------------------------------------------
#pragma package(smart_init)
#pragma resource "*.dfm"
TMainForm *MainForm;
//---------------------------------------------------------------------------
__fastcall TMainForm::TMainForm(TComponent* Owner)
    : TForm(Owner), FShapes(new TShapeList<TShape>), FGridSize(8), FModified(false)
{
}
//---------------------------------------------------------------------------
__fastcall TMainForm::~TMainForm()
{
    delete FShapes;
}
//---------------------------------------------------------------------------
void __fastcall TMainForm::FormCreate(TObject *Sender)
{
    DragAcceptFiles(Handle, true);
}
//---------------------------------------------------------------------------
void __fastcall TMainForm::FormDestroy(TObject *Sender)
{
    DragAcceptFiles(Handle, false);
}
//---------------------------------------------------------------------------
void __fastcall TMainForm::PaintBoxPaint(TObject *Sender)
{
    for (int i = 0; i < FShapes->Count(); ++i)
        FShapes->Items(i)->Draw(PaintBox->Canvas);
}
//---------------------------------------------------------------------------
void __fastcall TMainForm::PaintBoxMouseDown(TObject *Sender,
      TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TPoint at = Point(X - X % FGridSize, Y - Y % FGridSize);
    AddShape(new TRectShape(at, Point(at.x + 40, at.y + 30)));
}
//---------------------------------------------------------------------------
void __fastcall TMainForm::RectButtonClick(TObject *Sender)
{
    StatusBar->SimpleText = "Rectangle";
}
//---------------------------------------------------------------------------
void __fastcall TMainForm::UndoItemClick(TObject *Sender)
{
    if (FHistory.CanUndo()) {
        FHistory.Undo();
        PaintBox->Invalidate();
    }
}
//---------------------------------------------------------------------------
void TMainForm::AddShape(TShape *Shape)
{
    FHistory.Execute(new TAddShapeCommand(FShapes, Shape));
    FModified = true;
    PaintBox->Invalidate();
}
//---------------------------------------------------------------------------
void __fastcall TMainForm::SetGridSize(int Value)
{
    if (Value > 0 && Value != FGridSize) {
        FGridSize = Value;
        PaintBox->Invalidate();
    }
}
//---------------------------------------------------------------------------
void __fastcall TMainForm::WMDropFiles(TWMDropFiles &Message)
{
    DragFinish((HDROP)Message.Drop);
}
//---------------------------------------------------------------------------
void __fastcall TMainForm::WMGetMinMaxInfo(TWMGetMinMaxInfo &Message)
{
    Message.MinMaxInfo->ptMinTrackSize = Point(320, 240);
}
//---------------------------------------------------------------------------
void __fastcall TMainForm::CreateParams(TCreateParams &Params)
{
    TForm::CreateParams(Params);
    Params.ExStyle |= WS_EX_ACCEPTFILES;
}
//---------------------------------------------------------------------------
