-- Cases the generator rarely draws: the most negative integer divided by
-- -1 (it wraps) and its remainder (0); real literals read in single
-- precision; a clock whose first instant comes after the first step, with
-- an arrow and a memory on it, and a clock running on it that is true at
-- its own first instant, read by current.
-- inputs 3
node edges (
   i : int;
   j : int
) returns (
   q : int;
   r : int;
   f : real;
   (n : int) when c;
   (z : int) when c
);
var
   c : bool;
   (d : bool) when c;
   (k0 : int) when c;
   (k1 : int) when c;
   (kt : bool) when c;
   (y : int) when d;
let
   q = ((((i - i) - 2147483647) - 1) div -(1));
   r = ((((i - i) - 2147483647) - 1) mod -(1));
   f = ((0.1 * 3.0) + real(j));
   c = (false -> (i > j));
   k0 = (0 when c);
   k1 = (1 when c);
   kt = (true when c);
   n = (k0 -> (pre(n) + k1));
   d = (kt -> ((n mod (if (k1 = k0) then k1 else k1)) = k0));
   y = (n when d);
   z = current(y);
tel
