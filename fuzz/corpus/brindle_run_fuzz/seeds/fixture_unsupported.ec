function sqrt (x : int) returns (y : int);
node unsupported(i : int) returns (x : int);
let
  x = sqrt(i);
tel.
