-- gen_ec.py 4
node n (
   i0 : int;
   i1 : real
) returns (
   o0 : real;
   o1 : bool
);
var
   c0 : bool;
   (d0 : bool) when c0;
   x0 : bool;
   (x1 : bool) when c0;
   x2 : bool;
   x3 : bool;
   (k0 : bool) when c0;
   (k1 : bool) when c0;
let
   k0 = (false when c0);
   o1 = false;
   c0 = (true or (100.0 < 7.0E-30));
   k1 = (true when c0);
   x2 = (pre(pre(x0)) => o1);
   d0 = (k1 -> ((k0 => k1) -> pre(k0)));
   x0 = current(x1);
   x1 = (((if k0 then k0 else k0) -> pre(k0)) -> pre((d0 and k0)));
   o0 = (pre((o0 / (if (o0 = 0.0) then 1.5 else o0))) - i1);
   x3 = ((if pre(true) then (o1 -> pre(x2)) else (current(k1) and c0)) or (current(k1) xor #(true, o1)));
tel
