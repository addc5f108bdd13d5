// quorlet: loads one DRO file and prints its interface as a node header,
//   node <name> (<in>:<type>, ...) returns (<out>:<type>, ...);
// A relative path is made explicit ("./") so that the dynamic loader opens
// the file from the current directory rather than searching its own path.
#include <cstdio>
#include <string>

#include "programs/droload.h"

static void print_vars(RPExe& program, int n, const char* (RPExe::*ident)(int),
                       const char* (RPExe::*type)(int)) {
  const char* separator = "";
  for (int i = 0; i < n; i++) {
    printf("%s%s:%s", separator, (program.*ident)(i), (program.*type)(i));
    separator = ", ";
  }
}

int main(int argc, char** argv) {
  if (argc < 2) {
    printf("usage: quorlet file.dro \n");
    return 0;
  }
  std::string path = argv[1];
  if (path.empty() || (path[0] != '.' && path[0] != '/')) path = "./" + path;
  DROLoad program;
  if (const char* error = program.load(path.c_str())) {
    fprintf(stderr, "Error: %s\n", error);
    return 1;
  }
  printf("node %s (", program.name());
  print_vars(program, program.nb_inputs(), &RPExe::input_ident, &RPExe::input_type);
  printf(") returns (");
  print_vars(program, program.nb_outputs(), &RPExe::output_ident, &RPExe::output_type);
  printf(");\n");
  return 0;
}
