-- gen_ec.py 5
node n (
   i0 : real;
   i1 : real;
   i2 : real
) returns (
   o0 : bool
);
var
   c0 : bool;
   c1 : bool;
   (x0 : bool) when c0;
   x1 : bool;
   x2 : int;
   (k0 : bool) when c0;
   (k1 : int) when c0;
   (k2 : bool) when c0;
   (k3 : int) when c0;
   (k4 : int) when c0;
   (k5 : int) when c0;
let
   c0 = ((false and true) -> true);
   o0 = #(((not false) or pre(c1)), pre((current(x0) xor false)), ((c0 -> c0) -> pre(false)));
   x2 = (if c0 then 10 else ((10 * 0) * (if o0 then 2 else 3)));
   k0 = (false when c0);
   k1 = (7 when c0);
   k2 = (true when c0);
   k3 = (2 when c0);
   k4 = (0 when c0);
   k5 = (1 when c0);
   x0 = (((if k0 then k1 else k1) div (if ((if k2 then k3 else k1) = k4) then k5 else (if k2 then k3 else k1))) <> -(k3));
   c1 = ((c0 => c0) or (3 >= 255));
   x1 = c1;
tel
