node clocks(c : bool; x : int) returns ((y : int) when c; z : int; k : int);
let
  y = x when c;
  z = current (x when c);
  k = 0 -> pre k + 1;
tel.
