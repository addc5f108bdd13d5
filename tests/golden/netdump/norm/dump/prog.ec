-- temporal operators and clocks
node mem (c : bool; x : int; (y : int) when c)
returns (n : int; h : int; (s : int) when c; e : bool);
var k : int;
let
  n = 0 -> pre n + 1;
  h = current y;
  s = (x when c) + y;
  k = if c then pre x else 0 -> x;
  e = n = k;
tel.
