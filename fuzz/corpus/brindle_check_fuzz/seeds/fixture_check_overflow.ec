-- acc only grows but for the 32-bit wrap: 1000^4 is past 2^31, so OK is
-- false at step 5 after an int overflow at that step; without overflow
-- there is no counterexample.
node overflow (b : bool) returns (acc : int);
var OK : bool;
let
  acc = 1 -> pre acc * (if b then 1000 else 1);
  OK = acc > 0;
tel
--%PROPERTY OK;
