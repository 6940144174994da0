//---------------------------------------------------------------------------
#include <vcl.h>
#pragma hdrstop
USERES("Sketchpad.res");
USEFORM("MainForm.cpp", MainForm);
USEUNIT("Shapes\Shapes.cpp");
USEUNIT("Commands.cpp");
USEUNIT("Palette.pas");
//---------------------------------------------------------------------------
WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    try
    {
        Application->Initialize();
        Application->Title = "Sketch Pad";
        Application->CreateForm(__classid(TMainForm), &MainForm);
        Application->Run();
    }
    catch (Exception &exception)
    {
        Application->ShowException(&exception);
    }
    return 0;
}
//---------------------------------------------------------------------------
