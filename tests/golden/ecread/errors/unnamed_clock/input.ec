node N (a : int; c, d : bool) returns (x : int);
let assert c when (c and d); x = a; tel