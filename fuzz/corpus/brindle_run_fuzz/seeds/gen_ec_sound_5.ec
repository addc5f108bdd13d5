-- gen_ec.py 5 --sound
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
   (k1 : bool) when c0;
let
   c0 = ((false and true) -> true);
   c1 = #((i2 >= 2.5E-3), (if true then o0 else false));
   x2 = (((2 - 42) mod (if ((10 - 10) = 0) then 1 else (10 - 10))) * ((5 + 1000) * (2 + 1)));
   x1 = (((not o0) -> c1) xor ((o0 xor c1) or c0));
   k1 = (true when c0);
   k0 = (false when c0);
   o0 = #((not true), ((i0 -> pre(0.0)) < (i1 / (if (i1 = 0.0) then 1.5 else i1))), (#(c0, c0, c0) -> pre(c1)));
   x0 = (if ((if k0 then k0 else k0) or (not k0)) then (k1 or (k1 xor k1)) else k0);
tel
