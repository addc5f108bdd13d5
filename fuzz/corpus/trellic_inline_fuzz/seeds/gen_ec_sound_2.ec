-- gen_ec.py 2 --sound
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
   (k1 : int) when i0;
let
   o1 = (if (if #(i0, false, false) then (false = i0) else (i0 -> pre(false))) then ((3.75 / (if (0.1 = 0.0) then 1.5 else 0.1)) - (7.0E-30 - 7.0E-30)) else ((1.0 - 1.5e3) - real(7)));
   x3 = (if (i0 -> pre(i0)) then (if (10 >= 1000) then 5 else (2 - 7)) else -((0 - 42)));
   x0 = ((x3 mod (if (o2 = 0) then 1 else o2)) - (o2 + (if true then o2 else o2)));
   o0 = (if (k0 xor #(d0, k0, d0)) then k1 else ((k1 -> pre(k1)) + (k1 * k1)));
   x2 = real(((2 + x0) / 2));
   o2 = (if i0 then x3 else ((x3 div (if (x3 = 0) then 1 else x3)) - (x3 / (if (x3 = 0) then 1 else x3))));
   d0 = ((not (1 > 2)) when i0);
   k1 = (1 when i0);
   x4 = i0;
   k0 = (false when i0);
   x1 = ((if (true => i0) then (o1 / 2.0) else (o1 - 100.0)) + ((o1 * o1) -> pre(x2)));
tel
