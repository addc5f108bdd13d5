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
type pt = struct { px : real; py : int };
const KT : tok;
node n0 (i0 : real; i1 : pt; i2 : int; c : bool; j : int; tk : tok; const kc : int; (d : int) when c)
returns (o : int; (s : int) when c);
var w0 : bool; w1 : int; w2 : myint; w3 : myint; h : int; u : int; r : real; (z : real) when c;
let
--%PROPERTY o >= j;
  assert (((frr(i0)) >= (0.5 -> i0)) -> ((i0 / i0) >= (0.5 -> KR)));
  w0 = KB;
  w1 = (int ((real i2) / (- i0)));
--%MAIN
  w2 = (fii((int i0), (pre (- w1))));
  w3 = (if (#((i0 < KR), ((j) = (42)), (not w0))) then (pre (fii(j, j))) else w2);
  (u, r) = f2(w1, (if w0 then (K - K2) else (fii(kc, i2))));
  z = (2.5e-3) when c;
  s = d + ((pre j) when c);
  h = current(s) + u;
  o = j;
tel
node n1 (i0 : real; i1 : bool; i2 : bool; c : bool; j : int; tk : tok; const kc : int; (d : int) when c)
returns (o : int; (s : int) when c);
var w0 : myint; w1 : bool; w2 : myint; w3 : myint; h : int; u : int; r : real; (z : real) when c;
let
--%PROPERTY o >= j;
  assert ((if false then (pre i0) else i0) >= ((real kc) -> (i0 / 1.0)));
  w0 = (if i1 then (int i0) else (fii(42, (fii(j, kc)))));
  w1 = (#(false, ((true) = ((j <= kc))), (((fii(42, j))) = (j))));
  w2 = (fii((- (if c then kc else kc)), (pre (j - j))));
  w3 = (j * (if (true -> true) then (pre j) else (fii(j, kc))));
  (u, r) = f2((int (real j)), (fii((fii(kc, kc)), (if i1 then 7 else kc))));
  z = ((pre (- i0))) when c;
  s = d + ((- kc) when c);
  h = current(s) + u;
  o = (- ((pre kc) -> (pre 007)));
tel
