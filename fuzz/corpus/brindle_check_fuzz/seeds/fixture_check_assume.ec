-- An assertion that restricts the inputs to 0..10: the sum reaches 95
-- after ten steps beyond the first (step 11 at the earliest), and it never
-- goes below 0 (VALID), since a negative x is never drawn into a run.
node assume (x : int) returns (s : int);
var OK, VALID : bool;
let
  s = 0 -> pre s + x;
  OK = s < 95;
  VALID = s >= 0;
  assert x >= 0 and x <= 10;
tel
--%PROPERTY OK;
--%PROPERTY VALID;
