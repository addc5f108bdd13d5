-- gen_ec.py 2
node n (
   i0 : bool
) returns (
   (o0 : int) when i0;
   o1 : real;
   o2 : int
);
var
   (d0 : bool) when i0;
   x0 : int;
   x1 : real;
   x2 : real;
   x3 : int;
   x4 : bool;
   (k0 : bool) when i0;
   (k1 : bool) when i0;
   (k2 : int) when i0;
   (k3 : int) when i0;
let
   o1 = (if (#(i0, false, false) -> pre(false)) then 1234.567 else pre((2.5E-3 * x1)));
   x4 = (not ((100 = 1000) or (i0 => i0)));
   x2 = (if (not (i0 -> pre(current(d0)))) then real((10 -> 100)) else (if (i0 -> i0) then (0.1 -> pre(x2)) else 2.0));
   k0 = (false when i0);
   k1 = (true when i0);
   d0 = (k1 -> (not (k0 -> pre(k1))));
   x0 = (0 / (if ((if #(x4, x4, current(k1)) then (7 - 5) else (2 -> pre(7))) = 0) then 1 else (if #(x4, x4, current(k1)) then (7 - 5) else (2 -> pre(7)))));
   k2 = (10 when i0);
   k3 = (1 when i0);
   o0 = (k2 - pre(pre(k3)));
   x1 = (pre(o1) -> pre(x1));
   x3 = (((x0 + 255) / (if ((x0 - x0) = 0) then 1 else (x0 - x0))) * (x0 mod 2));
   o2 = (if (current(k1) and (if true then current(k1) else x4)) then x0 else (if pre(i0) then (if i0 then x3 else x3) else x3));
tel
