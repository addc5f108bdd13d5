node N (a : int) returns (x : int);
let x = a ? 1; tel