-- No output has an equation: the cleanup empties the body, printed as
-- "let" and "tel" with nothing between, which does not parse.
node n (i0 : int) returns (o0 : real);
let
   assert i0 > 0;
tel
