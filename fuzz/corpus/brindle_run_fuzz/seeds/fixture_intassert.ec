node intassert(x : int) returns (o : int);
let
  assert x + 1;
  o = x;
tel.
