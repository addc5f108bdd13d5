-- The watchdog of examples/trellic/watchdog.ec written for the simulator:
-- one node, the constant LIMIT replaced by its value 10 (the simulator takes
-- constants only without a value), no pragma. It also samples a real input
-- on a clock (when, current) through mathematical functions, which the
-- simulator takes once they are declared.
function sqrt (x : real) returns (y : real);
function fabs (x : real) returns (y : real);

node heartbeat (beat : bool; tick : bool; level : real)
returns (expired : bool; missed : int; held : real);
var
   clk : bool;
   (sampled : real) when clk;
let
   missed = 0 -> if beat then 0
                 else if tick then pre missed + 1
                 else pre missed;
   expired = missed >= 10 and not beat;
   clk = true -> tick;
   sampled = sqrt(fabs(level)) when clk;
   held = current sampled;
tel
