type color = (red, green, blue), tok.
const K : int; (M : real) when true;
function f (x : int) returns (y : int);
unsafe function g (x : int; z : bool) returns (y : int; w : bool);
extern node h (x : real) returns (y : real);
node top (a : int; b : int; c : bool; (d : int) when c)
returns (s : int; t : int; (u : int) when c; v : bool);
var l1 : int; l2 : int; (l3 : int) when c; p : int; q : bool;
let
  assert a >= 0;
  s = a + b;
  t = b + a;
  u = d + 1;
  v = false -> not pre v;
  l1 = a;
  l2 = if c then f(a) else current d;
  l3 = l2 when c;
  (p, q) = g(a, c);
tel.
