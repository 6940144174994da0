//---------------------------------------------------------------------------
// The shapes of a drawing and the list that owns them.
//---------------------------------------------------------------------------
#ifndef ShapesH
#define ShapesH

#include <Graphics.hpp>

namespace Sketch {
    const int MaxVertices = 64;
}

// Something that can be drawn on a canvas and moved about.
class TShape
{
public:
    TShape();
    virtual ~TShape();
    virtual void Draw(TCanvas *Canvas) const = 0;
    virtual TRect Bounds() const = 0;
    void MoveBy(int DX, int DY);
    bool Contains(const TPoint &P) const;

protected:
    virtual void Offset(int DX, int DY) = 0;
    TColor FColor;

private:
    int FTag;
};

class TRectShape : public TShape
{
public:
    TRectShape(const TPoint &TopLeft, const TPoint &BottomRight);
    void Draw(TCanvas *Canvas) const;
    TRect Bounds() const { return TRect(FTopLeft, FBottomRight); }

protected:
    void Offset(int DX, int DY);

private:
    TPoint FTopLeft, FBottomRight;
};

class TEllipseShape : public TRectShape
{
public:
    TEllipseShape(const TPoint &TopLeft, const TPoint &BottomRight);
    void Draw(TCanvas *Canvas) const;
};

// A closed polygon; its corners are kept as vertices.
class TPolygonShape : public TShape
{
public:
    struct TVertex
    {
        int X;
        int Y;
        bool Selected;
    };

    TPolygonShape();
    void Draw(TCanvas *Canvas) const;
    TRect Bounds() const;
    int AddVertex(const TVertex &V);
    const TVertex &Vertex(int Index) const { return FVertices[Index]; }

protected:
    void Offset(int DX, int DY);

private:
    TVertex FVertices[Sketch::MaxVertices];
    int FCount;
};

// An owning list of shapes of one kind.
template <class T>
class TShapeList
{
public:
    TShapeList() : FItems(0), FCount(0), FCapacity(0) {}
    ~TShapeList() { Clear(); }
    int Add(T *Item);
    T *Items(int Index) const { return FItems[Index]; }
    int Count() const { return FCount; }
    void Clear();
    T *Extract(T *Item);

private:
    T **FItems;
    int FCount;
    int FCapacity;
};

TShape *HitTest(TShapeList<TShape> &List, const TPoint &P);
TRect UnionOfBounds(const TShapeList<TShape> &List);

#endif
