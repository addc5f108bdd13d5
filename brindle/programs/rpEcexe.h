// RPEcExe: the reactive program interface (RPExe) over an ec program run by
// the engine EcExec.  It answers the interface's questions from the engine's
// program interface and items, and drives the steps: start a step, bring the
// assertion and output roots up to date, turn their statuses into RP codes,
// then commit the step (end_step) or leave it unfinished.
#pragma once

#include "engine/ec_exec.h"
#include "programs/rpexe_virtual.h"

class RPEcExe : public RPExe {
 public:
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
  // compiled or defines no node (the messages are already written).
  int init(const char* path, SymbolTable* table);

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

 private:
  const char* type_text(Exp* e);
};
