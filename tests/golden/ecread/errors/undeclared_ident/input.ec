node N (a : int) returns (x : int);
let x = a + zz; tel