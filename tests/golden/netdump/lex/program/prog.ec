const K : int; -- comment
type t = (a, b).
function f (x : int) returns (y : real);
node N (a : int; (b : bool) when c) returns (x : int);
let x = if b then 1.5e+3 ** 2 else a div 3 mod 4 % 5 <> 6 <= 7 >= 8 => (* c *) #(a) & nor(b) -> pre current x / 2 xor not true and false or 3.;
tel.
