node asserts(x : int; y : int) returns (q : int; n : int);
let
  assert x > 0;
  assert 10 div y >= 0;
  assert pre x > 0 or true;
  q = 100 div y;
  n = 1 -> pre n + 1;
tel.
