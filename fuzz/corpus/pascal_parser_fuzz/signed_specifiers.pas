unit S; interface type
  TS = class
    property A: Integer read FA default -1;
    property B: Integer index -2 read GetB;
    property C: Integer read FC default +$10;
    property D: Integer read FD default -;
    property E: Integer read FE default - MaxInt;
  end;
implementation end.
