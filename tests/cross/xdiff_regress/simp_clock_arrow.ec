-- -simp folds (k => k), on the clock c, into the literal true. The -> of
-- y then starts with a literal, and brindle gives it the base clock, as it
-- gives every expression the clock of its first operand: its first instant
-- is the first step, not the first step where c is true (the third here),
-- where pre(y) is nil. The comparison of -simp leaves y out (see
-- SimpNarrowing in xdiff.py) and keeps o.
-- inputs 1
node n (
   i : int
) returns (
   (y : bool) when c;
   o : int
);
var
   c : bool;
   (k : bool) when c;
let
   c = (false -> (pre(i) >= i));
   k = (true when c);
   y = (((k => k) -> pre(y)) and k);
   o = (i + 1);
tel
