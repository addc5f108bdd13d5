/* An example DRO: a resettable counter of the ticks where its input is true.
 *
 *   node counter (tick:bool, reset:bool) returns (count:int, rate:real);
 *
 * count counts the steps where tick is true since the last reset; rate is
 * count divided by the number of steps since the last reset. Build it as a
 * shared library that exports the descriptor "dro_desc", with the header of
 * the source tree or the installed one:
 *
 *   cc -shared -fPIC -I brindle/programs -o counter_dro.so examples/dro/counter_dro.c
 *   cc -shared -fPIC -I /usr/local/include/tessary -o counter_dro.so counter_dro.c
 *
 * (the build makes it as build/examples/counter_dro.so).
 */
#include "dro_desc.h"

static int tick, reset_in, count, steps;
static double rate;

static dro_var_t inputs[] = {{"tick", "bool", &tick}, {"reset", "bool", &reset_in}};
static dro_var_t outputs[] = {{"count", "int", &count}, {"rate", "real", &rate}};

static void reset(void) {
  count = steps = 0;
  rate = 0;
}

static int step(void) {
  if (reset_in) reset();
  steps++;
  count += tick != 0;
  rate = (double)count / steps;
  return 0;
}

dro_desc_t dro_desc = {DRO_VERSION, "counter", 2, inputs, 2, outputs, step, reset, reset};
