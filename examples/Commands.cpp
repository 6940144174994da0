//---------------------------------------------------------------------------
#include <vcl.h>
#pragma hdrstop

#include "Commands.h"
//---------------------------------------------------------------------------
#pragma package(smart_init)

AnsiString TCommand::Caption() const
{
    return "Command";
}

TAddShapeCommand::TAddShapeCommand(TShapeList<TShape> *List, TShape *Shape)
    : FList(List), FShape(Shape), FOwnsShape(true)
{
}

TAddShapeCommand::~TAddShapeCommand()
{
    if (FOwnsShape)
        delete FShape;
}

void TAddShapeCommand::Execute()
{
    FList->Add(FShape);
    FOwnsShape = false;
}

void TAddShapeCommand::Undo()
{
    FList->Extract(FShape);
    FOwnsShape = true;
}

AnsiString TAddShapeCommand::Caption() const
{
    return "Add shape";
}

TCommandStack::TCommandStack() : FTop(0), FDepth(0)
{
}

TCommandStack::~TCommandStack()
{
    while (FTop) {
        TEntry *e = FTop;
        FTop = e->Below;
        delete e->Command;
        delete e;
    }
}

void TCommandStack::Execute(TCommand *Command)
{
    Command->Execute();
    TEntry *e = new TEntry;
    e->Command = Command;
    e->Below = FTop;
    FTop = e;
    ++FDepth;
}

void TCommandStack::Undo()
{
    if (!FTop)
        return;
    TEntry *e = FTop;
    FTop = e->Below;
    e->Command->Undo();
    delete e->Command;
    delete e;
    --FDepth;
}
