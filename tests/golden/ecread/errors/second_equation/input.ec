node N (a : int) returns (x : int);
let x = a; x = a; tel