-- A watchdog built on the counter: it raises its output once the
-- heartbeat has been missing for LIMIT ticks. The PROPERTY pragma states
-- what a model checker should prove.
const LIMIT : int = 10;

node watchdog (heartbeat : bool; tick : bool) returns (expired : bool);
var
   missed : int;
let
   --%MAIN
   --%PROPERTY expired => not heartbeat;
   missed = 0 -> if heartbeat then 0
                 else if tick then pre missed + 1
                 else pre missed;
   expired = missed >= LIMIT and not heartbeat;
tel
