-- a comment
const K : int; (L : real) when c0.
type color = (red, green, blue), abs;
function f (a : int; b : bool) returns (y : int);
unsafe function g (a : int) returns (y : int; z : bool)
extern node h (a : int) returns (y : real);
node N (a, b : int; c : bool; (d : int) when c) returns (x : int; y : real; (z : bool) when c);
var l1, l2 : int; (* block
 comment *) t : bool;
let
  x = a -> pre x + 1 * b - f(a, c);
  y = real a + 2.5e1;
  z = d > 0 when c;
  (l1, t) = g(a);
  l2 = int y;
  assert a => b = 3 => c;
  assert not c and c;
tel.
