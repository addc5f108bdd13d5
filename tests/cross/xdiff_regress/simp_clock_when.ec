-- -simp folds (k => k), on the clock c, into the literal true; o then
-- samples (true -> pre(k)) by d, which runs on c. That -> takes the clock
-- c of pre(k), its first operand that is not a constant, so the program
-- loads and o is as in the program.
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
