/* The speed limit of a DRO step: a C loop that writes the ten inputs, calls
 * the step entry point and reads the ten outputs, with no Tcl in between.
 * usage: dro_direct <file.so> <steps>; prints steps per second. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "dro_desc.h"

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  void* lib = dlopen(argv[1], RTLD_LAZY);
  dro_desc_t* d = lib ? (dro_desc_t*)dlsym(lib, "dro_desc") : NULL;
  if (!d) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  long steps = atol(argv[2]);
  volatile long sum = 0;
  double start = now();
  for (long s = 0; s < steps; s++) {
    for (int i = 0; i < d->nb_inputs; i++) *(int*)d->inputs[i].loc = (int)(s + i);
    d->step();
    for (int i = 0; i < d->nb_outputs; i++) sum += *(int*)d->outputs[i].loc;
  }
  double elapsed = now() - start;
  printf("%.0f\n", steps / elapsed);
  return sum == 42; /* keeps the reads alive */
}
