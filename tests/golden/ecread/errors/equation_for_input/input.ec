node N (a : int) returns (x : int);
let a = 1; x = a; tel