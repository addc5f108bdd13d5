-- A proportional-integral controller with a saturated command, sampled on
-- a tick: the controller runs only on the instants where tick holds.
-- trellic -inline regulator controller.ec gives the one node the simulator runs.

const kp = 2;
const ki = 1;
const limit = 100;

node saturate (x : int) returns (y : int);
let
   y = if x > limit then limit else if x < -limit then -limit else x;
tel

node integrate (x : int) returns (s : int);
let
   s = saturate(x -> pre(s) + x);
tel

node pi (setpoint, measure : int) returns (command : int; alarm : bool);
var error : int;
let
   error = setpoint - measure;
   command = saturate(kp * error + ki * integrate(error));
   alarm = error > 50 or error < -50;
tel

node regulator (tick : bool; setpoint, measure : int)
returns ((command : int) when tick; (alarm : bool) when tick);
let
   command, alarm = pi(setpoint when tick, measure when tick);
tel
