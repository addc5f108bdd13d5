// The stages of loading an ec program as ecload runs them (reading,
// normalisation, typing, minimisation, sharing into final nodes, interface,
// compilation into items), each with its CPU time and the growth of the
// resident memory.  Under callgrind each stage is dumped apart, so that
// `callgrind_annotate` of each part gives its instruction count.
// usage: load_stages file.ec
#include <time.h>
#include <unistd.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_DUMP_STATS_AT(name)
#define CALLGRIND_ZERO_STATS
#endif

#include <cstdio>

#include "engine/ec_exec.h"
#include "network/ec.h"

namespace {

double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

long resident_kb() {
  long pages = 0, resident = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (f && fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  if (f) fclose(f);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double last_time;
long last_kb;

void stage(const char* name) {
  CALLGRIND_DUMP_STATS_AT(name);
  double t = cpu_seconds();
  long kb = resident_kb();
  printf("%-14s %8.3f s %9ld KB\n", name, t - last_time, kb - last_kb);
  last_time = cpu_seconds();
  last_kb = resident_kb();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: load_stages file.ec\n");
    return 2;
  }
  CALLGRIND_ZERO_STATS;
  last_time = cpu_seconds();
  last_kb = resident_kb();
  SymbolTable* symbols = new SymbolTable(1000, 5041);
  EcExec* x = new EcExec();
  NormNet* net = x->net = new NormNet();
  net->NetInit(symbols);
  net->ctr.clear(net);
  if (EcParse(net, symbols, argv[1]) != 0) return 1;
  stage("reading");
  net->normalise();
  net->check_definition_cycles();
  stage("normalisation");
  net->type_created_nodes();
  stage("typing");
  net->minimize();
  stage("minimisation");
  net->make_boxes();
  stage("sharing");
  x->register_interface();
  stage("interface");
  if (x->init_exe() != 0) return 1;
  stage("compilation");
  printf("peak resident  %9ld KB\n", resident_kb());
  fflush(stdout);
  _exit(0);  // the network is never freed: leave at once
}
