unit Palette;

{ Colour palettes for the sketch pad: a palette of named colours, one that
  can be saved, and the interface the tool bar asks for its colours. }

interface

uses
  Windows, SysUtils, Classes, Graphics;

type
  IColorSource = interface(IUnknown)
    ['{6A3C2F10-4B7D-11D2-9C5E-00A0C9A1B2C3}']
    function GetColorCount: Integer; stdcall;
    function GetColor(Index: Integer): TColor; stdcall;
  end;

  TPaletteEntry = record
    Name: string[31];
    Color: TColor;
  end;

  TPaletteChangeEvent = procedure(Sender: TObject; Index: Integer) of object;

  TPalette = class(TPersistent)
  private
    FEntries: TList;
    FOnChange: TPaletteChangeEvent;
    FSelected: Integer;
    function GetEntry(Index: Integer): TPaletteEntry;
    procedure SetSelected(Value: Integer);
  protected
    procedure Changed(Index: Integer); virtual;
    procedure AssignTo(Dest: TPersistent); override;
  public
    constructor Create;
    destructor Destroy; override;
    function Add(const AName: string; AColor: TColor): Integer;
    function IndexOf(const AName: string): Integer;
    procedure Clear; virtual;
    class function Standard: TPalette;
    property Entries[Index: Integer]: TPaletteEntry read GetEntry; default;
    property Selected: Integer read FSelected write SetSelected default -1;
  published
    property OnChange: TPaletteChangeEvent read FOnChange write FOnChange;
  end;

  TStoredPalette = class(TPalette, IColorSource)
  private
    FFileName: string;
    FRefCount: Integer;
    function GetColorCount: Integer; stdcall;
    function GetColor(Index: Integer): TColor; stdcall;
    procedure WMPaletteChanged(var Msg: TMessage); message WM_PALETTECHANGED;
  public
    procedure LoadFromFile(const FileName: string);
    procedure SaveToFile(const FileName: string);
    property FileName: string read FFileName;
  end;

{$I Palette.inc}

function BlendColors(A, B: TColor; Percent: Integer): TColor;
procedure RegisterPalette(APalette: TPalette);

implementation

var
  Registered: TList;

function BlendColors(A, B: TColor; Percent: Integer): TColor;
begin
  Result := RGB(
    (GetRValue(A) * (100 - Percent) + GetRValue(B) * Percent) div 100,
    (GetGValue(A) * (100 - Percent) + GetGValue(B) * Percent) div 100,
    (GetBValue(A) * (100 - Percent) + GetBValue(B) * Percent) div 100);
end;

procedure RegisterPalette(APalette: TPalette);
begin
  if Registered = nil then Registered := TList.Create;
  Registered.Add(APalette);
end;

constructor TPalette.Create;
begin
  inherited Create;
  FEntries := TList.Create;
  FSelected := -1;
end;

destructor TPalette.Destroy;
begin
  Clear;
  FEntries.Free;
  inherited Destroy;
end;

function TPalette.Add(const AName: string; AColor: TColor): Integer;
var
  P: ^TPaletteEntry;
begin
  New(P);
  P^.Name := AName;
  P^.Color := AColor;
  Result := FEntries.Add(P);
  Changed(Result);
end;

function TPalette.IndexOf(const AName: string): Integer;
begin
  for Result := 0 to FEntries.Count - 1 do
    if AnsiCompareText(GetEntry(Result).Name, AName) = 0 then Exit;
  Result := -1;
end;

procedure TPalette.Clear;
var
  I: Integer;
begin
  for I := 0 to FEntries.Count - 1 do
    Dispose(PPaletteEntry(FEntries[I]));
  FEntries.Clear;
  Changed(-1);
end;

function TPalette.GetEntry(Index: Integer): TPaletteEntry;
begin
  Result := PPaletteEntry(FEntries[Index])^;
end;

procedure TPalette.SetSelected(Value: Integer);
begin
  if Value <> FSelected then
  begin
    FSelected := Value;
    Changed(Value);
  end;
end;

procedure TPalette.Changed(Index: Integer);
begin
  if Assigned(FOnChange) then FOnChange(Self, Index);
end;

procedure TPalette.AssignTo(Dest: TPersistent);
var
  I: Integer;
begin
  if Dest is TPalette then
  begin
    TPalette(Dest).Clear;
    for I := 0 to FEntries.Count - 1 do
      TPalette(Dest).Add(GetEntry(I).Name, GetEntry(I).Color);
  end
  else
    inherited AssignTo(Dest);
end;

class function TPalette.Standard: TPalette;
begin
  Result := TPalette.Create;
  Result.Add('Black', clBlack);
  Result.Add('White', clWhite);
  Result.Add('Red', clRed);
end;

function TStoredPalette.GetColorCount: Integer;
begin
  Result := FEntries.Count;
end;

function TStoredPalette.GetColor(Index: Integer): TColor;
begin
  Result := GetEntry(Index).Color;
end;

procedure TStoredPalette.WMPaletteChanged(var Msg: TMessage);
begin
  Changed(-1);
end;

procedure TStoredPalette.LoadFromFile(const FileName: string);
var
  Lines: TStringList;
  I: Integer;
begin
  Lines := TStringList.Create;
  try
    Lines.LoadFromFile(FileName);
    Clear;
    for I := 0 to Lines.Count - 1 do
      Add(Lines.Names[I], StringToColor(Lines.Values[Lines.Names[I]]));
    FFileName := FileName;
  finally
    Lines.Free;
  end;
end;

procedure TStoredPalette.SaveToFile(const FileName: string);
var
  Lines: TStringList;
  I: Integer;
begin
  Lines := TStringList.Create;
  try
    for I := 0 to FEntries.Count - 1 do
      Lines.Add(GetEntry(I).Name + '=' + ColorToString(GetEntry(I).Color));
    Lines.SaveToFile(FileName);
    FFileName := FileName;
  finally
    Lines.Free;
  end;
end;

initialization
finalization
  Registered.Free;
end.
