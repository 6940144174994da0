//---------------------------------------------------------------------------
// Undoable commands and the stack that keeps them.
//---------------------------------------------------------------------------
#ifndef CommandsH
#define CommandsH

#include "Shapes.h"

class TCommand
{
public:
    virtual ~TCommand() {}
    virtual void Execute() = 0;
    virtual void Undo() = 0;
    virtual AnsiString Caption() const;
};

class TAddShapeCommand : public TCommand
{
public:
    TAddShapeCommand(TShapeList<TShape> *List, TShape *Shape);
    ~TAddShapeCommand();
    void Execute();
    void Undo();
    AnsiString Caption() const;

private:
    TShapeList<TShape> *FList;
    TShape *FShape;
    bool FOwnsShape;
};

class TMoveCommand : public TCommand
{
public:
    TMoveCommand(TShape *Shape, int DX, int DY);
    void Execute();
    void Undo();

private:
    TShape *FShape;
    int FDX, FDY;
};

// Executed commands, newest last; undo walks back along them.
class TCommandStack
{
public:
    TCommandStack();
    ~TCommandStack();
    void Execute(TCommand *Command);
    bool CanUndo() const { return FTop != 0; }
    void Undo();

    class TIterator
    {
    public:
        explicit TIterator(const TCommandStack &Stack);
        bool Done() const;
        TCommand *Current() const;
        void Next();

    private:
        const void *FAt;
    };

private:
    struct TEntry
    {
        TCommand *Command;
        TEntry *Below;
    };
    TEntry *FTop;
    int FDepth;
};

#endif
