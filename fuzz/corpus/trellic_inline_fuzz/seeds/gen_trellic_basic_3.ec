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
node n0 (i0 : int; i1 : bool; i2 : bool; c : bool; j : int; const kc : int; (d : int) when c)
returns (o : int; (s : int) when c);
var w0 : int; w1 : real; w2 : bool; w3 : real; h : int; u : int; r : real; (z : real) when c;
let
--%PROPERTY o >= kc;
  assert (((KB => (if i2 then KB else i1))) = ((pre (not KB))));
  w0 = (fii(((- 1) * i0), (int (real j))));
  w1 = (- (- (if KB then .25 else .25)));
--%MAIN
  w2 = (((- j)) = ((if (false -> i1) then j else (i0 div i0))));
  w3 = (if (pre (i1 -> false)) then (if false then (w1 -> w1) else (- w1)) else (- (real 007)));
  (u, r) = f2((- (if KB then kc else j)), ((if KB then w0 else 0) * (kc * j)));
  z = r when c;
  s = d + 1;
  h = u + kc;
  o = (if (not (0.5 < w3)) then (if (if KB then i1 else KB) then (j mod 007) else (fii(i0, j))) else (- kc));
tel
node n1 (i0 : bool; i1 : int; i2 : bool; c : bool; j : int; const kc : int; (d : int) when c)
returns (o : int; (s : int) when c);
var w0 : real; w1 : bool; w2 : int; w3 : real; h : int; u : int; r : real; (z : real) when c;
let
--%PROPERTY o >= j;
  assert ((((- 1.0E+2) < (1.0 -> 0.5))) <> ((#((KR < 0.5), (fbb(c, K2)), (not true)))));
--%MAIN
  w0 = (- ((pre 1.0E+2) + 2.5e-3));
  w1 = KB;
  w2 = i1;
  w3 = (frr(w0));
  (u, r) = f2((fii(K2, i1)), (kc div (i1 + 0)));
  z = r when c;
  s = d + 1;
  h = u + kc;
  o = i1;
tel
