// The reset of the process-wide state: every setting back to a new
// process's, whatever an earlier run left.
#include "programs/process_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "network/ec.h"
#include "network/net.h"
#include "support/errors.h"
#include "support/symbols.h"

namespace {

[[noreturn]] void odd_handler(const Failure& f) { throw FatalError(f); }

TEST(ProcessState, ResetRestoresANewProcess) {
  VERBOSE = 3;
  QUIET = 1;
  PIPE = 1;
  TOOL_NAME = "tool";
  nb_global_error = 5;
  set_fatal_handler(odd_handler);
  take_a_key();
  take_a_key();
  set_type_check(false);

  ProcessState::reset();

  EXPECT_EQ(VERBOSE, 0);
  EXPECT_EQ(QUIET, 0);
  EXPECT_EQ(PIPE, 0);
  EXPECT_STREQ(TOOL_NAME, " ");
  EXPECT_EQ(nb_global_error, 0);
  EXPECT_EQ(last_diagnostic(), "");
  EXPECT_EQ(take_a_key(), 1);
  // The default handler is in place: installing it again hands it back.
  EXPECT_EQ(set_fatal_handler(nullptr), set_fatal_handler(nullptr));

  // The reader type-checks again: an ill-typed program fails to load.
  char name[] = "/tmp/process_stateXXXXXX";
  int fd = mkstemp(name);
  close(fd);
  std::ofstream(name) << "node n(x : int) returns (y : bool); let y = x; tel.\n";
  SymbolTable table;
  Net net;
  net.NetInit(&table);
  FatalScope scope(FatalScope::SILENT);
  EXPECT_THROW(EcParse(&net, &table, name), FatalError);
  unlink(name);
}

}  // namespace
