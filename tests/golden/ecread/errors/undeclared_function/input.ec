node N (a : int) returns (x : int);
let x = f(a); tel