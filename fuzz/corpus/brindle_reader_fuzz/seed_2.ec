node plain (a : int) returns (s : int);
let s = a + 1; tel.
