node n(x:int) returns (y:int); var l : int; let l = x[1 .. 2 step 1].f; y, z = f(x); --%MAIN
tel