node b (x : bool; y : bool; i : int) returns (o1 : bool; o2 : bool; o3 : bool; o4 : bool; o5 : bool);
let
  o1 = true and x;
  o2 = x or false;
  o3 = if x then true else y;
  o4 = x = false;
  o5 = (i = 0) xor true;
tel.
