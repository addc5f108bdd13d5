-- gen_ec.py 6 --sound
node n (
   i0 : int
) returns (
   o0 : int
);
var
   x0 : int;
let
   x0 = (if ((i0 <= i0) -> (if false then true else false)) then i0 else ((i0 / (if (i0 = 0) then 1 else i0)) mod 10));
   o0 = 3;
tel
