-- A constant declared with a type prints without it; read back, its value
-- is typed, and K is undeclared.
const KR : real = 0 = K / 1;
