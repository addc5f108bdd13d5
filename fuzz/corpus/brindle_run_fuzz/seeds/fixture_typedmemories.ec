node n (b0 : bool)
returns (o11 : real; o23 : int);
var x10 : real;
let
   x10 = (pre x10);
   o11 = x10;
   o23 = (pre o23);
tel
