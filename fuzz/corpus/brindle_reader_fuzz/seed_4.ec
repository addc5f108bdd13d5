node n (a : int) returns (x : int); var y : int; let x = y; y = x; tel.
