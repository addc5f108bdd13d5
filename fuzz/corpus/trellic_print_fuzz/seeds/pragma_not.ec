-- An unbalanced "not(" in a pragma, where the oracle looks for not(...)
-- followed by an operator.
node n (a : int) returns (o : int);
let
--%not(((
  o = a;
tel
