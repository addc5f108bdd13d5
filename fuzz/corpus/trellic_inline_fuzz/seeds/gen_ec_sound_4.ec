-- gen_ec.py 4 --sound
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
   o1 = false;
   o0 = (((i1 / (if (i1 = 0.0) then 1.5 else i1)) -> pre(i1)) - ((i1 - i1) -> i1));
   x3 = #(((o1 or c0) or (c0 and o1)), (c0 xor #(true, o1)), #(#(c0, false), (c0 xor true), (o1 -> pre(true))));
   x2 = (if x3 then #((x0 -> pre(false))) else (x3 or (o1 and x0)));
   d0 = (k1 -> k1);
   k0 = (false when c0);
   x1 = (((if k0 then k0 else k0) -> pre(k0)) -> pre((not k0)));
   k1 = (true when c0);
   c0 = (o1 or (100.0 < 7.0E-30));
   x0 = (((if o1 then c0 else true) or (true -> pre(o1))) -> pre((x0 => true)));
tel
