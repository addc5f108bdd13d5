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
node n0 (i0 : int; i1 : bool; i2 : int; c : bool; j : int; const kc : int; (d : int) when c)
returns (o : int; (s : int) when c);
var w0 : real; w1 : int; w2 : real; w3 : real; h : int; u : int; r : real; (z : real) when c;
let
--%PROPERTY o >= kc;
  assert (((frr(0.5)) >= (frr(1.0))) -> ((pre i1) -> (.25 < 1.0E+2)));
  w0 = (frr(((if i1 then 1.0E+2 else 2.5e-3) + (- .25))));
--%MAIN
  w1 = (int (pre (real kc)));
  w2 = w0;
  w3 = (- (frr(1.0E+2)));
  (u, r) = f2(((int 0.5) -> (- 42)), (if (pre c) then (- w1) else (w1 -> 42)));
  z = r when c;
  s = d + 1;
  h = u + kc;
  o = (- (- (fii(w1, j))));
tel
node n1 (i0 : bool; i1 : bool; i2 : int; c : bool; j : int; const kc : int; (d : int) when c)
returns (o : int; (s : int) when c);
var w0 : real; w1 : bool; w2 : bool; w3 : int; h : int; u : int; r : real; (z : real) when c;
let
--%PROPERTY o >= 1;
  assert (pre ((kc -> j) < (- kc)));
  w0 = (real kc);
--%MAIN
  w1 = (not i0);
--%MAIN
  w2 = c;
--%MAIN
  w3 = (if (if KB then (not false) else (pre c)) then ((if w2 then 007 else i2) -> (pre 007)) else (int (frr(.25))));
  (u, r) = f2((- (- i2)), (if (1.0 < w0) then (if false then kc else i2) else (- w3)));
  z = r when c;
  s = d + 1;
  h = u + kc;
  o = (fii((- j), (int (- w0))));
tel
