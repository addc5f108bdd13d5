-- One run-time error per value of k: 1 a nil output, 2 a division by zero,
-- 3 a false assertion, 4 a nil clock; 5 makes the clock of w false. count
-- counts the committed steps; last_k and twin are one class once minimised.
const KN : int; KB : bool;
node faults (k : int) returns (count : int; n : int; q : int; (w : int) when c);
var c : bool; last_k, unused, twin : int;
let
  count = 0 -> pre count + 1;
  n = if k = 1 then KN else k;
  q = 100 div (if k = 2 then 0 else 1);
  c = if k = 4 then KB else k <> 5;
  w = k when c;
  last_k = 0 -> pre k;
  unused = k * 7;
  twin = 0 -> pre k;
  assert k <> 3 and last_k = twin;
tel
