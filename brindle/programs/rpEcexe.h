// RPEcExe: the reactive program interface (RPExe) over an ec program run by
// the engine EcExec.  It answers the interface's questions from the engine's
// program interface and items, and drives the steps: start a step, bring the
// assertion and output roots up to date, turn their statuses into RP codes,
// then commit the step (end_step) or leave it unfinished.
//
// A program owns all it loaded: its pool (the network's nodes, lists and
// types, see support/pool.h), its engine (network, interface, items) and,
// when the loader hands it over, its symbol table. Deleting it gives all of
// that back.
//
// A clock that takes on nil during a step does not end the process: the
// step is undone (number and memories as before it) and step_fault() says
// which clock it was.
//
// Loading from C++ (a fuzz target, a test, an embedding program):
//   std::unique_ptr<RPEcExe> p = RPEcExe::load_file("x.ec");     // or
//   std::unique_ptr<RPEcExe> p = RPEcExe::load_text(text, size);
// Both throw LoadError on any failure, after writing the diagnostics where
// they always go (standard output for the reader's lexical and syntax
// lines, standard error for the rest); the process-wide diagnostics state
// is clean afterwards and nothing of the failed load is kept.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ec_exec.h"
#include "programs/rpexe_virtual.h"
#include "support/errors.h"
#include "support/pool.h"

// A failed load: detail is the message a script is told, the text the
// diagnostics printed without its header line ("can't load ec file" when
// nothing was printed); it may hold a NUL byte read from the file, which
// what() would cut.
struct LoadError : std::runtime_error {
  std::string detail;
  explicit LoadError(const std::string& d) : std::runtime_error(d), detail(d) {}
};

// A name given to -observe that is no local: what() is the whole message.
struct ObserveError : LoadError {
  explicit ObserveError(const std::string& d) : LoadError(d) {}
};

// The locals an ecload computes beyond what its outputs and assertions
// need (ecload ... -observe all|{names}).
struct Observe {
  bool all = false;
  std::vector<std::string> names;
};

class RPEcExe : public RPExe {
 public:
  Pool pool;  // first: it outlives everything below
  EcExec* exe = nullptr;
  SymbolTable* symbols = nullptr;
  bool owns_symbols = false;  // the loader hands the table over
  int* output_status_tab = nullptr;
  int* assert_status_tab = nullptr;
  int* local_status_tab = nullptr;

  RPEcExe() = default;
  ~RPEcExe() override;
  RPEcExe(const RPEcExe&) = delete;
  RPEcExe& operator=(const RPEcExe&) = delete;

  // Loads and compiles path; 0 on success, 1 when the file cannot be read or
  // compiled or defines no node (the messages are already written). Fatal
  // errors of the reader and the engine go through the fatal handler.
  int init(const char* path, SymbolTable* table, bool hold = false,
           const Observe* observe = nullptr);

  // The loaders described above; the program owns its symbol table.
  // With hold, the ports of a declared type are held (network/net_hold.h).
  // A name of observe that is no local of the program fails with the detail
  // "ecload: -observe: no local 'x' in FILE".
  static std::unique_ptr<RPEcExe> load_file(const char* path, bool hold = false,
                                            const Observe* observe = nullptr);
  static std::unique_ptr<RPEcExe> load_text(const char* text, size_t size,
                                            const Observe* observe = nullptr);

  const std::vector<HeldPort>* held_ports() override;
  const char* name() override;
  int nb_inputs() override;
  const char* input_ident(int i) override;
  const char* input_type(int i) override;
  int nb_outputs() override;
  const char* output_ident(int i) override;
  const char* output_type(int i) override;
  void* input_loc(int i) override;
  void* output_loc(int i) override;
  int step() override;
  int output_status(int i) override;
  int reset_history() override;
  int nb_assertions() override;
  int assert_status(int i) override;
  int nb_locals() override;
  const char* local_ident(int i) override;
  const char* local_type(int i) override;
  void* local_loc(int i) override;
  int local_status(int i) override;
  int allows_eval_outputs() override;
  int eval_outputs() override;
  void init_step() override;
  void end_step() override;
  void abort_step() override;
  const StepFault* step_fault() override;
  int nb_declared_locals() override;
  LocalState declared_local(int k) override;
  // The value item of declared local k (null when nothing computes it) and,
  // for a local on a clock, the item of the clock's condition.
  void declared_items(int k, EvalItem** item, EvalItem** condition) const {
    *item = declared[static_cast<size_t>(k)].item;
    *condition = declared[static_cast<size_t>(k)].condition;
  }

 private:
  StepFault fault;  // see step_fault; empty text when none
  // Every declared local, for declared_local: its value item and, for a
  // local on a clock, the item of the clock's condition.
  struct Declared {
    int sym;
    EvalItem* item;
    EvalItem* condition;
  };
  std::vector<Declared> declared;

  const char* type_text(Exp* e);
  void list_declared_locals();
  EvalItem* item_of(Exp* e);
  int stopped_step(const FatalError& why);
  std::string nil_clock_name();
};
