-- A comparison with specific values: OK breaks when x is 4242 and then
-- -17 at the next step (step 2). VALID holds whatever x is.
node magic (x : int) returns (y : int);
var OK, VALID : bool;
let
  y = x;
  OK = true -> not (pre x = 4242 and x = -17);
  VALID = (x = 4242) => (x > 0);
tel
--%PROPERTY OK;
--%PROPERTY VALID;
