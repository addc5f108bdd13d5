-- Forms whose printed text reads back differently: a field access (printed
-- as an index), a call without arguments (printed with a dummy argument),
-- not before when; and a PROPERTY pragma for -k2l.
type pt = struct { x : int; y : bool };
node m (a : int) returns (o : int);
let
   o = a + k();
tel
node n (p : pt; c : bool; b : bool) returns ((s : bool) when c; t : int);
var (w : bool) when c;
let
--%PROPERTY t > 0;
   w = (not b) when c;
   s = w;
   t = p.x + 1 -> pre t;
tel
