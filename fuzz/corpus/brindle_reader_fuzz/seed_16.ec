node n (a : int) returns (x : int); let x = ((a when (a > 0)) + 1) * 2; tel.
