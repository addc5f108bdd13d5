-- A smoothing filter: a moving average of the last three samples, then a
-- first-order low-pass, each a node of its own.
-- trellic -inline smooth filter.ec gives the one node the simulator runs.

const gain = 0.25;

-- The sample before, x itself at the first instant.
node delay (x : real) returns (y : real);
let
   y = x -> pre(x);
tel

node average3 (x : real) returns (m : real);
let
   m = (x + delay(x) + delay(delay(x))) / 3.0;
tel

node lowpass (x : real) returns (y : real);
let
   y = x -> pre(y) + gain * (x - pre(y));
tel

node smooth (raw : real) returns (avg, out : real; rising : bool);
let
   avg = average3(raw);
   out = lowpass(avg);
   rising = false -> out > delay(out);
tel
