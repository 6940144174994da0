//---------------------------------------------------------------------------
// The sketch pad's main window: a paint box to draw on, a tool bar, and the
// commands that change the drawing.
//---------------------------------------------------------------------------
#ifndef MainFormH
#define MainFormH
//---------------------------------------------------------------------------
#include <Classes.hpp>
#include <Controls.hpp>
#include <StdCtrls.hpp>
#include <Forms.hpp>
#include <ExtCtrls.hpp>
#include <ComCtrls.hpp>
#include <Menus.hpp>
#include "Shapes.h"
#include "Commands.h"
//---------------------------------------------------------------------------
class TMainForm : public TForm
{
__published:    // IDE-managed Components
    TPaintBox *PaintBox;
    TToolBar *ToolBar;
    TToolButton *RectButton;
    TToolButton *EllipseButton;
    TStatusBar *StatusBar;
    TMainMenu *MainMenu;
    TMenuItem *FileMenu;
    TMenuItem *UndoItem;
    void __fastcall FormCreate(TObject *Sender);
    void __fastcall FormDestroy(TObject *Sender);
    void __fastcall PaintBoxPaint(TObject *Sender);
    void __fastcall PaintBoxMouseDown(TObject *Sender, TMouseButton Button,
        TShiftState Shift, int X, int Y);
    void __fastcall RectButtonClick(TObject *Sender);
    void __fastcall UndoItemClick(TObject *Sender);
private:    // User declarations
    TShapeList<TShape> *FShapes;
    TCommandStack FHistory;
    int FGridSize;
    bool FModified;
    void __fastcall SetGridSize(int Value);
    void __fastcall WMDropFiles(TWMDropFiles &Message);
    void __fastcall WMGetMinMaxInfo(TWMGetMinMaxInfo &Message);
protected:
    virtual void __fastcall CreateParams(TCreateParams &Params);
public:     // User declarations
    __fastcall TMainForm(TComponent* Owner);
    __fastcall ~TMainForm();
    void AddShape(TShape *Shape);
    __property int GridSize = {read=FGridSize, write=SetGridSize, default=8};
    __property bool Modified = {read=FModified};

BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_DROPFILES, TWMDropFiles, WMDropFiles)
    VCL_MESSAGE_HANDLER(WM_GETMINMAXINFO, TWMGetMinMaxInfo, WMGetMinMaxInfo)
END_MESSAGE_MAP(TForm)
};
//---------------------------------------------------------------------------
extern PACKAGE TMainForm *MainForm;
//---------------------------------------------------------------------------
#endif
