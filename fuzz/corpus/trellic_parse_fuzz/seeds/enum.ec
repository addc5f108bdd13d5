type color = enum { red, green };
node n (c : color) returns (o : bool);
let o = c = red; tel
