-- A property that divides by its input: a division by zero at step 1.
node divzero (x : int) returns (y : int);
var OK : bool;
let
  y = x;
  OK = 100 div x > -1000;
tel
--%PROPERTY OK;
