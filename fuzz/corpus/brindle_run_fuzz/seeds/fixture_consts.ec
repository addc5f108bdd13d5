type color = (red, green, blue);
type tok;
const k : int;
const a : tok;
const b : tok;
node consts(x : bool) returns (o : int; same : bool; isred : bool; kk : int);
var t : tok; c : color;
let
  t = if x then a else b;
  c = if x then red else blue;
  same = t = a;
  isred = c = red;
  o = if c = blue then 2 else 1;
  kk = k + 1;
tel.
