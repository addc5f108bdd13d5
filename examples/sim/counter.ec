-- A resettable counter with a running average, for the simulation demo.
node counter(reset : bool; incr : int) returns (count : int; average : real; big : bool);
var total : int; steps : int;
let
  assert incr >= 0;
  steps = if reset then 1 else (1 -> pre steps + 1);
  total = if reset then incr else (incr -> pre total + incr);
  count = total;
  average = real total / real steps;
  big = total > 10;
tel.
