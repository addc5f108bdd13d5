-- -simp folds (k => k), on the clock c, into the literal true; o then
-- samples (true -> pre(k)), which brindle puts on the base clock as it
-- starts with a literal, by d, which runs on c. brindle refuses
-- that program at load, as it refuses any when whose flow and clock are
-- not on one clock; the comparison of -simp expects that refusal here
-- (see SimpNarrowing in xdiff.py).
-- inputs 1
node n (
   i : bool
) returns (
   (o : bool) when d
);
var
   c : bool;
   (d : bool) when c;
   (k : bool) when c;
let
   c = (true -> i);
   k = (true when c);
   d = (k -> (not pre(d)));
   o = (((k => k) -> pre(k)) when d);
tel
