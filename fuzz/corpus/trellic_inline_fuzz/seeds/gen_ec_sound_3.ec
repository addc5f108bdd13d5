-- gen_ec.py 3 --sound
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
   (k0 : real) when c0;
let
   x0 = (-((i0 - 0)) mod (if (i0 = 0) then 1 else i0));
   x3 = (((5 > x0) => (x0 <> i0)) <> (not (i1 and i1)));
   x4 = (if (if (i1 xor i1) then i1 else (i1 -> x3)) then ((i0 mod (if (3 = 0) then 1 else 3)) mod (if ((x0 -> pre(i0)) = 0) then 1 else (x0 -> pre(i0)))) else (i0 mod 3));
   o0 = real(((x0 * x0) -> pre(i0)));
   x2 = 10.0;
   c0 = true;
   k0 = (1.5 when c0);
   x1 = (k0 - k0);
tel
