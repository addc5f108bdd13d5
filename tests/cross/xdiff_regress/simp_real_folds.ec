-- -simp folds these reals by identities that hold for finite values only:
-- x * 0.0 is 0.0 (NaN when x is an infinity), 0.0 + x is x (+0.0 when x is
-- -0.0), x = x is true (false for a NaN). The products overflow on the
-- large inputs of this seed. The comparison of -simp stops for each output
-- at the first step where a real it depends on is an infinity or a NaN
-- (see SimpNarrowing in xdiff.py); before that, and for w, it compares.
-- inputs 2
node n (
   r : real;
   s : real
) returns (
   z : real;
   p : real;
   e : bool;
   w : real
);
var
   x : real;
let
   x = ((r * s) * (r * s));
   z = (x * 0.0);
   p = (0.0 + (x - x));
   e = (x = x);
   w = (r + s);
tel
