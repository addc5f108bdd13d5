node n (a : real) returns (x : real); let x = 12e ; tel.
