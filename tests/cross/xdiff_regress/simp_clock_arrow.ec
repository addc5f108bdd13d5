-- -simp folds (k => k), on the clock c, into the literal true. The -> of
-- y then starts with a literal: it takes the clock c of pre(y), its first
-- operand that is not a constant, so its first instant is the first step
-- where c is true (the third here), as in the program.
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
