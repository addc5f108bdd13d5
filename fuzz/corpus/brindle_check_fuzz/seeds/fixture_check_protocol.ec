-- A protocol state reached by a sequence of requests 1, 2, 3, 4, 5 in a
-- row (any other request starts again): OK breaks at step 6 at the
-- earliest. VALID: the state never leaves 0..5.
node protocol (req : int) returns (state : int);
var OK, VALID : bool;
let
  state = 0 -> if req = pre state + 1 and pre state < 5 then pre state + 1 else 0;
  OK = state <> 5;
  VALID = state >= 0 and state <= 5;
tel
--%PROPERTY OK;
--%PROPERTY VALID;
