function sqrt (x : real) returns (y : real);
function floor (x : real) returns (y : real);
function random_int (a : int; b : int) returns (r : int);
function random_bool (b : bool) returns (r : bool);
node builtins(r : real; i : int) returns (s : real; f : real; t : int; w : real; q : int; b : bool; d : real);
let
  s = sqrt(r);
  f = floor(r);
  t = int r;
  w = real i / 4.0;
  q = random_int(i, i);
  b = random_bool(true) or true;
  d = 0.1;
tel.
