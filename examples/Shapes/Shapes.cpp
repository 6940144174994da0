//---------------------------------------------------------------------------
#include <vcl.h>
#pragma hdrstop

#include "Shapes.h"
//---------------------------------------------------------------------------
#pragma package(smart_init)

TShape::TShape() : FColor(clBlack), FTag(0)
{
}

TShape::~TShape()
{
}

void TShape::MoveBy(int DX, int DY)
{
    Offset(DX, DY);
}

bool TShape::Contains(const TPoint &P) const
{
    TRect r = Bounds();
    return P.x >= r.Left && P.x < r.Right && P.y >= r.Top && P.y < r.Bottom;
}

TRectShape::TRectShape(const TPoint &TopLeft, const TPoint &BottomRight)
    : FTopLeft(TopLeft), FBottomRight(BottomRight)
{
}

void TRectShape::Draw(TCanvas *Canvas) const
{
    Canvas->Pen->Color = FColor;
    Canvas->Rectangle(FTopLeft.x, FTopLeft.y, FBottomRight.x, FBottomRight.y);
}

void TRectShape::Offset(int DX, int DY)
{
    FTopLeft.x += DX;  FTopLeft.y += DY;
    FBottomRight.x += DX;  FBottomRight.y += DY;
}

TEllipseShape::TEllipseShape(const TPoint &TopLeft, const TPoint &BottomRight)
    : TRectShape(TopLeft, BottomRight)
{
}

void TEllipseShape::Draw(TCanvas *Canvas) const
{
    TRect r = Bounds();
    Canvas->Ellipse(r.Left, r.Top, r.Right, r.Bottom);
}

TPolygonShape::TPolygonShape() : FCount(0)
{
}

void TPolygonShape::Draw(TCanvas *Canvas) const
{
    for (int i = 0; i < FCount; ++i) {
        const TVertex &a = FVertices[i];
        const TVertex &b = FVertices[(i + 1) % FCount];
        Canvas->MoveTo(a.X, a.Y);
        Canvas->LineTo(b.X, b.Y);
    }
}

TRect TPolygonShape::Bounds() const
{
    TRect r(0, 0, 0, 0);
    for (int i = 0; i < FCount; ++i) {
        if (i == 0 || FVertices[i].X < r.Left) r.Left = FVertices[i].X;
        if (i == 0 || FVertices[i].Y < r.Top) r.Top = FVertices[i].Y;
        if (FVertices[i].X >= r.Right) r.Right = FVertices[i].X + 1;
        if (FVertices[i].Y >= r.Bottom) r.Bottom = FVertices[i].Y + 1;
    }
    return r;
}

int TPolygonShape::AddVertex(const TVertex &V)
{
    if (FCount >= Sketch::MaxVertices)
        return -1;
    FVertices[FCount] = V;
    return FCount++;
}

void TPolygonShape::Offset(int DX, int DY)
{
    for (int i = 0; i < FCount; ++i) {
        FVertices[i].X += DX;
        FVertices[i].Y += DY;
    }
}

TShape *HitTest(TShapeList<TShape> &List, const TPoint &P)
{
    for (int i = List.Count() - 1; i >= 0; --i)
        if (List.Items(i)->Contains(P))
            return List.Items(i);
    return 0;
}
