-- A resettable accumulator with a running average, in the simulator's dialect
-- (one node, no constants with values): examples/sim/simulate.tcl runs it.
node accumulate(reset : bool; incr : int) returns (count : int; average : real; big : bool);
var total : int; steps : int;
let
  assert incr >= 0;
  steps = if reset then 1 else (1 -> pre steps + 1);
  total = if reset then incr else (incr -> pre total + incr);
  count = total;
  average = real total / real steps;
  big = total > 10;
tel.
