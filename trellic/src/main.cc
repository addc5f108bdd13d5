// trellic program entry: reads the command line, opens the input, runs the
// one action the options choose and turns every reportable failure into its
// message and exit status (1 for reported errors, 2 for the failures that
// are not handled, printed as "Fatal error: exception ...").
//
// The work runs on a thread with a very large reserved stack: the passes
// over the syntax tree are recursive and ec expressions may be nested a
// million levels deep. The memory is only committed as it is touched, but
// the reservation counts against the address space a process may have
// (ulimit -v): the stack is sized to fit in it, and the passes check the
// room left (Stack.h), so that an input deeper than the stack allows is
// refused with a message.
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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
#include "Stack.h"
#include "Xec.h"
#include "XecDump.h"
#include "XecLexer.h"

namespace {

constexpr std::size_t work_stack_size = std::size_t{4} << 30;  // 4 GiB reserved at most
// The smallest work thread worth starting; below it the main thread's own
// stack serves.
constexpr std::size_t least_stack_size = std::size_t{1} << 20;
constexpr std::size_t stdout_buffer_size = 1 << 16;

void run_pass(XecParser::parsed_file& file);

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
  try {
    run_pass(file);
  } catch (const Stack::Exhausted&) {
    throw Errors::Global_error(Stack::refusal(file.pack));
  }
}

// The pass the options choose on the parsed file.
void run_pass(XecParser::parsed_file& file) {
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
  // A folder opens, but reading it fails: say so with its name.
  struct stat about;
  if (input != stdin && fstat(fileno(input), &about) == 0 && S_ISDIR(about.st_mode))
    throw Errors::Sys_error(name + ": " + std::strerror(EISDIR));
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
  std::size_t stack;  // the stack the work runs on
};

void* work_main(void* arg) {
  auto* w = static_cast<work*>(arg);
  Stack::set_room(__builtin_frame_address(0), w->stack);
  w->status = run(w->argc, w->argv);
  return nullptr;
}

// The address space the process may still take (ulimit -v), or the
// largest size when it has no limit.
std::size_t address_room() {
  struct rlimit as;
  if (getrlimit(RLIMIT_AS, &as) != 0 || as.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  std::size_t used = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    unsigned long pages = 0;
    if (std::fscanf(statm, "%lu", &pages) == 1)
      used = static_cast<std::size_t>(pages) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::fclose(statm);
  }
  std::size_t limit = static_cast<std::size_t>(as.rlim_cur);
  return limit > used ? limit - used : 0;
}

// The main thread's own stack, for when no work thread can be started.
std::size_t main_stack() {
  struct rlimit st;
  if (getrlimit(RLIMIT_STACK, &st) == 0 && st.rlim_cur != RLIM_INFINITY)
    return static_cast<std::size_t>(st.rlim_cur);
  return std::size_t{8} << 20;
}

}  // namespace

int main(int argc, char** argv) {
  // Large programs allocate millions of small blocks and free few: let the
  // heap grow in big steps and never shrink.
  // Under a limit of the address space the steps are smaller, so that
  // what is reserved ahead does not use up the limit. The work thread
  // allocates from the main heap: a heap of its own would be reserved 64
  // MiB at a time.
  const std::size_t room = address_room();
  mallopt(M_TOP_PAD, static_cast<int>(std::min<std::size_t>(64 << 20, room / 64)));
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  mallopt(M_ARENA_MAX, 1);
  std::setvbuf(stdout, nullptr, _IOFBF, stdout_buffer_size);
  work w{argc, argv, 0, 0};
  // The largest stack to be had (at most half the room, the other half for
  // the heap), halving what is asked until a thread starts; else the work
  // runs here, on the main thread's stack, whose arguments and environment
  // above this frame are left out of its room.
  bool started = false;
  for (std::size_t size = std::min(work_stack_size, room / 2);
       !started && size >= least_stack_size; size /= 2) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_t thread;
    w.stack = size;
    if (pthread_attr_setstacksize(&attr, size) == 0 &&
        pthread_create(&thread, &attr, work_main, &w) == 0) {
      pthread_join(thread, nullptr);
      started = true;
    }
    pthread_attr_destroy(&attr);
  }
  if (!started) {
    w.stack = main_stack() - std::min(main_stack() / 2, std::size_t{256} << 10);
    work_main(&w);
  }
  std::fflush(stdout);
  return w.status;
}
