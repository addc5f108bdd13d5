-- gen_ec.py 1 --sound
node n (
   i0 : int;
   i1 : real
) returns (
   o0 : real
);
var
   x0 : int;
   x1 : int;
   x2 : bool;
let
   x1 = (if ((i0 div (if (i0 = 0) then 1 else i0)) = -(i0)) then ((i0 -> i0) - 42) else i0);
   o0 = (((12.5 * i1) * (i1 / (if (i1 = 0.0) then 1.5 else i1))) - (i1 / (if (i1 = 0.0) then 1.5 else i1)));
   x0 = (((i0 / (if (1000 = 0) then 1 else 1000)) * (i0 + i0)) div (if (((x1 mod (if (i0 = 0) then 1 else i0)) * (10 + 10)) = 0) then 1 else ((x1 mod (if (i0 = 0) then 1 else i0)) * (10 + 10))));
   x2 = false;
tel
