node locals(c : bool; x : int) returns (o : int);
var used : int; unused : int; (onclock : int) when c; copy : int;
let
  used = x * 2;
  unused = x * 3;
  onclock = (x + 1) when c;
  copy = x;
  o = used + current onclock;
tel.
