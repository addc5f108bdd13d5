function g (x : int) returns (y : int; z : int);
node n (a : int) returns (x : int; y : int; w : int); let (x, y, w) = g(a); tel.
