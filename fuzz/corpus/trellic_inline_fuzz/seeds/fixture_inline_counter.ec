-- A counter of events with a reset, built from two small nodes.
-- trellic -inline counter counter.ec gives the one node the simulator runs.

-- Rising edge of a boolean flow.
node edge (b : bool) returns (e : bool);
let
   e = false -> (b and not pre(b));
tel

-- Counts the instants where inc holds, back to 0 where reset holds.
node count (inc, reset : bool) returns (n : int);
let
   n = if reset then 0 else (0 -> pre(n)) + (if inc then 1 else 0);
tel

-- Counts the rising edges of a button; the second count only runs on the
-- instants where enabled holds.
node counter (button, clear, enabled : bool) returns (presses : int; (held : int) when enabled);
let
   presses = count(edge(button), edge(clear));
   held = count(button when enabled, clear when enabled);
tel
