node assertnil(x : int) returns (o : int);
let
  assert pre x > 0;
  o = x;
tel.
