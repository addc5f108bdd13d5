-- A resettable counter with a sampled alarm: nodes, types, constants,
-- functions and the temporal operators pre, ->, when and current.
const LIMIT : int = 10;
const STEP = 1;
type sample = struct { value : int; high : bool = false };

function saturate (x : int; top : int) returns (y : int);

node counter (reset : bool; tick : bool) returns (count : int; alarm : bool);
var
   previous : int;
   (seen : int) when tick;
let
   previous = 0 -> pre count;
   count = if reset then 0
           else if tick then saturate(previous + STEP, LIMIT)
           else previous;
   seen = count when tick;
   alarm = false -> (current seen >= LIMIT and not reset);
   assert not (reset and tick);
tel
