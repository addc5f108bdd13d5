-- Calls on a clock, a node of two outputs bound by a tuple equation, a
-- call nested in a call, constants and an assertion in a callee.
const K = 3;
node two (a : int) returns (s, d : int);
let
  assert a > -1000;
  s = a + K;
  d = a - 1;
tel
node first (x : int) returns (y : int);
let
  y = 7 -> pre(x);
tel
node top (i : int; c : bool) returns (o : int when c; p, q : int);
let
  o = first(i when c);
  p, q = two(first(i));
tel
