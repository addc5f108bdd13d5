-- A counter that must reach a constant: OK breaks once inc has been true
-- at 30 steps after the first (step 31 at the earliest). VALID never does.
node counter (inc : bool) returns (c : int);
var OK, VALID : bool;
let
  c = 0 -> if inc then pre c + 1 else pre c;
  OK = c < 30;
  VALID = c >= 0;
tel
--%PROPERTY OK;
--%PROPERTY VALID;
