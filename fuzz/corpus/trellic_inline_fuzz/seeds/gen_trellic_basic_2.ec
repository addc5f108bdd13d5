-- generated program
const K = 3;
const KR : real = 0.5;
const KB = true;
const KX : int;
const K2 = K + 1;
type tok;
type myint = int;
function fii (x : int; y : int) returns (z : int);
function frr (x : real) returns (y : real);
function fbb (x : bool; k : int) returns (y : bool);
unsafe function f2 (x : int; y : int) returns (p : int; q : real).
node n0 (i0 : int; i1 : int; i2 : int; c : bool; j : int; const kc : int; (d : int) when c)
returns (o : int; (s : int) when c);
var w0 : real; w1 : int; w2 : bool; w3 : bool; h : int; u : int; r : real; (z : real) when c;
let
--%PROPERTY o >= i2;
  assert (pre (if (fbb(KB, i2)) then (not false) else (j <= kc)));
  w0 = 1.0;
--%MAIN
  w1 = (- ((K2 * kc) -> (007 mod j)));
  w2 = ((((j mod 007) <= (fii(42, 007)))) <> ((((- w1)) = ((int w0)))));
  w3 = (((fii(0, i0)) < (0 -> kc)) -> ((pre true) and (if c then c else c)));
  (u, r) = f2((pre (42 -> w1)), (fii((i0 -> kc), (if w2 then i2 else 7))));
  z = r when c;
  s = d + 1;
  h = u + kc;
  o = (fii(((i0 -> 0) -> (fii(i1, j))), (fii((if w2 then j else w1), i0))));
tel
node n1 (i0 : int; i1 : int; i2 : int; c : bool; j : int; const kc : int; (d : int) when c)
returns (o : int; (s : int) when c);
var w0 : int; w1 : real; w2 : bool; w3 : int; h : int; u : int; r : real; (z : real) when c;
let
--%PROPERTY o >= K;
  assert (((c) <> ((2.5e-3 < 1.0))) and (if c then true else ((j) = (kc))));
  w0 = (((pre kc) / (- K)) -> (if c then (if KB then j else i2) else (fii(0, j))));
  w1 = (- 2.5e-3);
--%MAIN
  w2 = (((KB) <> (KB)) -> c);
  w3 = ((int .25) mod (if (if KB then KB else false) then (if KB then j else kc) else (pre 42)));
  (u, r) = f2(i2, (fii((pre w3), (fii(w0, i2)))));
  z = r when c;
  s = d + 1;
  h = u + kc;
  o = (int ((pre w1) -> (frr(w1))));
tel
