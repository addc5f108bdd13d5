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
node n0 (i0 : int; i1 : int; i2 : int; c : bool; j : int; tk : tok; const kc : int; (d : int) when c)
returns (o : int; (s : int) when c);
var w0 : bool; w1 : real; w2 : bool; w3 : bool; h : int; u : int; r : real; (z : real) when c;
let
--%PROPERTY o >= kc;
  assert KB;
  w0 = (((- (- K2))) = (007));
  w1 = (((2.5e-3 -> 1.0) -> KR) -> (- (1.0E+2 -> 1.0E+2)));
  w2 = ((tk) <> (tk));
--%MAIN
  w3 = (((if ((KB) <> (false)) then (if w2 then pt { px = (if KB then 1.0E+2 else w1); py = (fii(kc, kc)) } else pt { px = (if KB then KR else 2.5e-3); py = (fii(0, i0)) }) else pt { px = (real 1); py = (0 -> K2) })) = (pt { px = (w1 -> w1); py = 0 }));
  (u, r) = f2(((i1 -> i0) -> i1), K);
  z = ((pre (w1 + KR))) when c;
  s = d + ((i1 mod 0) when c);
  h = current(s) + u;
  o = (fii((- (j - i2)), ((int w1) * i1)));
tel
node n1 (i0 : myint; i1 : real; i2 : pt; c : bool; j : int; tk : tok; const kc : int; (d : int) when c)
returns (o : int; (s : int) when c);
var w0 : int; w1 : real; w2 : real; w3 : myint; h : int; u : int; r : real; (z : real) when c;
let
--%PROPERTY o >= i0;
  assert (#((#((not KB), (if c then c else c), true)), (((j / i0)) = ((007 -> kc))), ((- .25) >= (- i1))));
  w0 = (if (fbb((KB -> true), (j div kc))) then (if ((i2) = (i2)) then (kc * 7) else i0) else ((int i1) mod (pre 7)));
  w1 = (frr(((.25 * i1) / (- i1))));
  w2 = i1;
--%MAIN
  w3 = (fii((pre (int w2)), ((int w2) - (pre j))));
  (u, r) = f2((fii((if false then 007 else j), (fii(j, 007)))), ((pre w0) -> (int 1.0E+2)));
  z = ((- (real K2))) when c;
  s = d + ((- j) when c);
  h = current(s) + u;
  o = (int (if ((i2) = (i2)) then (real 0) else (- i1)));
tel
