// DROLoad: the reactive program of a compiled DRO shared library. load()
// opens the library with the dynamic loader, binds its descriptor
// "dro_desc", checks the version and runs the one-time init entry. The
// library is never unloaded, so the descriptor and the variable storage stay
// valid for the life of the process. Only the basic step is offered.
#pragma once

#include <string>

#include "programs/dro_desc.h"
#include "programs/rpexe_virtual.h"

class DROLoad : public RPExe {
 public:
  void* handle = nullptr;
  const char* error_text = nullptr;
  dro_desc_t* desc = nullptr;
  std::string version_message;  // the text of a version mismatch

  // Null on success, otherwise the error text: the dynamic loader's own, or
  // the version message (kept in the object).
  const char* load(const char* path);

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
};
