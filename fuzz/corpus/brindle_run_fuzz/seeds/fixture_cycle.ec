node cycle(i : int) returns (x : int);
var y : int;
let
  x = y + 1;
  y = x + i;
tel.
