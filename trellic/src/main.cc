// trellic program entry: reads the command line, opens the input, runs the
// one action the options choose and turns every reportable failure into its
// message and exit status (1 for reported errors, 2 for the failures that
// are not handled, printed as "Fatal error: exception ...").
//
// The work runs on a thread with a very large reserved stack: the passes
// over the syntax tree are recursive and ec expressions may be nested a
// million levels deep. The memory is only committed as it is touched.
#include <malloc.h>
#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "Cleanup.h"
#include "Errors.h"
#include "Flat.h"
#include "Inline.h"
#include "Kind2Orthel.h"
#include "MainArg.h"
#include "Simplify.h"
#include "Xec.h"
#include "XecDump.h"
#include "XecLexer.h"

namespace {

constexpr std::size_t work_stack_size = std::size_t{4} << 30;  // 4 GiB reserved
constexpr std::size_t stdout_buffer_size = 1 << 16;

// Runs the action chosen by the options on an opened input. The printer's
// replacement flags are set first: every action but -tlex and -tparse prints.
void run_action(std::FILE* input) {
  if (MainArg::usr_int()) XecDump::usrint = true;
  if (MainArg::usr_real()) XecDump::usrreal = true;
  if (MainArg::usr_bool()) XecDump::usrbool = true;
  if (MainArg::kind2()) XecLexer::set_dialect(XecLexer::dialect::Kind2);
  if (MainArg::test_lex()) {
    Xec::lexemize(input);
    return;
  }
  // The parsed file lives until the process ends: nothing is freed.
  XecParser::parsed_file& file = *new XecParser::parsed_file(Xec::read(input));
  if (MainArg::test_parse()) return;
  // The transformations, first that applies; else the pack is printed as read.
  if (MainArg::simplify()) return Simplify::simplify_package(file.pack);
  if (MainArg::flat()) return Flat::flat_node_in_package(MainArg::flat_node(), file.pack);
  if (MainArg::cleanup() || MainArg::cleanall()) {
    Cleanup::set_cleanall(!MainArg::cleanup());
    return Cleanup::cleanup_package(file.pack);
  }
  if (MainArg::kind2orthel()) return Kind2Orthel::doit(file.pack, *MainArg::kind2orthel());
  if (MainArg::inline_node()) return Inline::inline_node_in_file(file, *MainArg::inline_node());
  XecDump::dump_pack(file.pack);
}

// Opens the input and runs the action; returns the exit status.
int run_input() {
  std::FILE* input = stdin;
  const std::string& name = MainArg::infile();
  if (!name.empty() && !(input = std::fopen(name.c_str(), "r")))
    throw Errors::Sys_error(name + ": " + std::strerror(errno));
  run_action(input);
  if (input != stdin) std::fclose(input);
  return 0;
}

// The whole run, with the one handler of reportable failures.
int run(int argc, char** argv) {
  try {
    MainArg::parse(argc, argv);
  } catch (const MainArg::Early_exit& stop) {
    std::fputs(stop.out.c_str(), stdout);
    std::fflush(stdout);
    std::fputs(stop.err.c_str(), stderr);
    return stop.status;
  }
  try {
    return run_input();
  } catch (const Errors::Compile_error& e) {
    Errors::print_compile_error(e.lex, e.msg);
  } catch (const Errors::Global_error& e) {
    Errors::print_global_error(e.msg);
  } catch (const Errors::Internal_error& e) {
    Errors::print_internal_error(e.func, e.msg);
  } catch (const Errors::Sys_error& e) {
    Errors::print_sys_error(e.msg);
  } catch (const Errors::Fatal& e) {
    Errors::print_fatal(e);
    return 2;
  } catch (const std::bad_alloc&) {
    Errors::print_fatal(Errors::Fatal("Out_of_memory", ""));
    return 2;
  }
  return 1;
}

struct work {
  int argc;
  char** argv;
  int status;
};

void* work_main(void* arg) {
  auto* w = static_cast<work*>(arg);
  w->status = run(w->argc, w->argv);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // Large programs allocate millions of small blocks and free few: let the
  // heap grow in big steps and never shrink.
  mallopt(M_TOP_PAD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  std::setvbuf(stdout, nullptr, _IOFBF, stdout_buffer_size);
  work w{argc, argv, 0};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_t thread;
  if (pthread_attr_setstacksize(&attr, work_stack_size) == 0 &&
      pthread_create(&thread, &attr, work_main, &w) == 0) {
    pthread_join(thread, nullptr);
  } else {
    work_main(&w);  // no big stack to be had: run here rather than not at all
  }
  pthread_attr_destroy(&attr);
  std::fflush(stdout);
  return w.status;
}
