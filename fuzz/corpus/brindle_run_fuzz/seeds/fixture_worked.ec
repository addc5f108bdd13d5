const K = 3;
type T = struct { a : int; b : bool = true };
function f (x : int) returns (y : int);
node n (i : int; const c : bool) returns (o : int);
var l : int when c;
let
--%PROPERTY o > 0;
l = i when c;
o = current(l) + K;
assert i > 0;
tel
