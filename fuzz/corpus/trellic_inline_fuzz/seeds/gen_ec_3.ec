-- gen_ec.py 3
node n (
   i0 : int;
   i1 : bool;
   (i2 : int) when i1
) returns (
   o0 : real
);
var
   c0 : bool;
   x0 : int;
   (x1 : real) when c0;
   x2 : real;
   x3 : bool;
   x4 : int;
   (k0 : int) when c0;
   (k1 : real) when c0;
let
   k1 = (7.0E-30 when c0);
   x1 = ((real(k0) / pre(k1)) * (pre(x1) - k1));
   x3 = pre((if (x2 = o0) then (c0 and true) else (x4 < x4)));
   o0 = x2;
   x4 = pre(((1 div (if (x0 = 0) then 1 else x0)) + x0));
   k0 = (2 when c0);
   x0 = (((i0 mod current(i2)) - current(i2)) mod 7);
   x2 = ((-(10.0) + -(1.5e3)) / ((1.5 * 3.0e38) * 12.5));
   c0 = (true -> (if (i1 xor i1) then i1 else (i1 -> i1)));
tel
