-- A node whose body holds only a pragma: -inline drops the pragma and
-- prints an empty body, "let" then "tel", which the grammar refuses.
-- generatefenction frr (x : real) returns (y : real);
function fbb (x : bool; k : int) returns (y : bool);
unsafe function f2 (x : int; y : int) returns (p : int; q : real).
node n5 (i0 : int; i1 : bool; i2 : int; c : bool; j : int; const kc : int; (d : int) when c)
returns (o : int; (s : int) when c);
var w0 : real; w1 : int; w2 : real; w3 : real; h : int; u : int; r : real; (z : real) when c;
let
--%PROPERTY;
tel
