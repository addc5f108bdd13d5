node itf (a : int; b : int; c : bool) returns (s : int; t : int; (u : int) when c);
var copy : int; w : int; (z : int) when c;
let
  assert a <> b;
  s = a * b;
  t = b * a;
  u = (a when c) - (b when c);
  copy = a;
  w = s;
  z = u;
tel.
