-- Every construct of the grammar once.
const K = 3; KR : real = 0.5; E : int;
type tok, other;
type myint = int.
type color = enum { red, green, blue };
type point = struct { x : int; y : int = 0 };
type plain = { a : bool };
t2 = bool
function f(x : int) returns (y : int);
unsafe function g(a, b : real; c : bool) returns (d : real; e : int).
node n(const k : int; c : bool; (d : int) when c; e, h : real when c)
returns (y : int; z : bool when c);
var l : int when c; p : point; q : int;
let
  --%MAIN
  assert k > 0;
  l = d when c;
  p = point { x = 1; y = 2 };
  p.x = if c then 1 else 2;
  q, y = #(l, 2, 3) -> (-1, pre q);
  (q) = f(current l) + int 1.5 * real 2 div 3 mod 4 / 5;
  tab[1][2 .. 3 step 1].f = point {};
  z = not c and true or false xor (a => b = c <> d) and e <= f and g >= h and i < j and k > l;
  --%PROPERTY z;
tel;
node m(x : int) returns (y : int);
var ;
let y = x.a.b - - x; tel.
