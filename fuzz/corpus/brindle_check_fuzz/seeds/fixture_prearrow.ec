node prearrow(x : int) returns (p : int; a : int; n : int);
let
  p = pre x;
  a = 0 -> pre x;
  n = 1 -> pre n + 1;
tel.
