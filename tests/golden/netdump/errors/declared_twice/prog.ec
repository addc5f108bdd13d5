node n (a : int) returns (a : int); let a = 1; tel.
