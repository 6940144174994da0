unit LineEnds;
{ A brace comment
  over three
  lines }
interface
(* A paren comment
   over two lines *)
uses SysUtils; // a trailing line comment
// a whole-line comment
{$IFDEF
  FPC}
type
  TAlpha = class(TObject)
    Name: string; { one line }
    Tag: Integer;
  end;
const
  S = 'unterminated
  T = 'it''s';
implementation
(**)//
{}
end.
// the last line, a comment without a line break