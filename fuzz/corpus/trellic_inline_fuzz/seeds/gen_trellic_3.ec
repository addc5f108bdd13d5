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
node n0 (i0 : real; i1 : pt; i2 : pt; c : bool; j : int; tk : tok; const kc : int; (d : int) when c)
returns (o : int; (s : int) when c);
var w0 : real; w1 : bool; w2 : pt; w3 : myint; h : int; u : int; r : real; (z : real) when c;
let
--%PROPERTY o >= j;
  assert (((KB => (if c then KB else c))) = ((pre (not KB))));
  w0 = (frr(((- 1.0) * i0)));
  w1 = ((tk) <> (tk));
  w2 = (pre (if (pre KB) then (if KB then pt { px = (frr(w0)); py = kc } else i1) else i2));
  w3 = 42;
  (u, r) = f2((pre (- kc)), (if (pre KB) then 007 else (if c then kc else 007)));
  z = ((frr((real j)))) when c;
  s = d + ((- kc) when c);
  h = current(s) + u;
  o = (((- kc) + (- kc)) -> (int w0));
tel
node n1 (i0 : bool; i1 : pt; i2 : bool; c : bool; j : int; tk : tok; const kc : int; (d : int) when c)
returns (o : int; (s : int) when c);
var w0 : myint; w1 : int; w2 : pt; w3 : int; h : int; u : int; r : real; (z : real) when c;
let
--%PROPERTY o >= 7;
  assert (not (j > (if true then K else j)));
  w0 = ((int (real j)) -> (if (true and true) then (kc + j) else K2));
  w1 = (fii((fii((pre kc), (- kc))), (if (0.5 >= 1.0) then 42 else (j / kc))));
  w2 = (if ((pre KB) -> (KB and true)) then (pre (if KB then i1 else pt { px = (frr(0.5)); py = (j -> j) })) else (pre (pre i1)));
  w3 = kc;
  (u, r) = f2((- (0 + kc)), K2);
  z = ((- (if i2 then 2.5e-3 else 1.0E+2))) when c;
  s = d + ((- w1) when c);
  h = current(s) + u;
  o = w1;
tel
