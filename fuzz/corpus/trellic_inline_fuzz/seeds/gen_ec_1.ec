-- gen_ec.py 1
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
   x0 = (((x1 - i0) - (i0 div (if (x1 = 0) then 1 else x1))) + pre((x1 div (if (x1 = 0) then 1 else x1))));
   o0 = real(((x1 div i0) - (i0 - x1)));
   x1 = (if (not #(x2, x2)) then ((i0 * 3) + (100 - i0)) else 42);
   x2 = false;
tel
