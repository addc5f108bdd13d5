node N (a : int) returns (x : int);
let x = 12e ; tel