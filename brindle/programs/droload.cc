// The DRO loader: dynamic loading of a compiled reactive program and the
// reactive program interface answered from its descriptor, read in place.
#include "programs/droload.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

// The descriptor is read in place, so its layout is the DROs' ABI.
static_assert(offsetof(dro_desc_t, nb_inputs) == 16 && offsetof(dro_desc_t, inputs) == 24 &&
                  offsetof(dro_desc_t, nb_outputs) == 32 && offsetof(dro_desc_t, outputs) == 40 &&
                  offsetof(dro_desc_t, step) == 48 && offsetof(dro_desc_t, reset) == 56 &&
                  offsetof(dro_desc_t, init) == 64 && sizeof(dro_var_t) == 24,
              "dro_desc layout");

// load = open, bind "dro_desc", check the version, run init.
const char* DROLoad::load(const char* path) {
  dlerror();  // forget any earlier, unread loader error
  handle = dlopen(path, RTLD_LAZY);
  error_text = dlerror();
  if (error_text) return error_text;
  if (!handle) return error_text = "dlopen failed";
  desc = static_cast<dro_desc_t*>(dlsym(handle, "dro_desc"));
  error_text = dlerror();
  if (error_text) return error_text;
  if (!desc) return error_text = "dro_desc is a null symbol";
  const char* found = desc->version ? desc->version : "(null)";
  if (strcmp(found, DRO_VERSION) != 0) {
    version_message =
        std::string("Bad DRO version, expected ") + DRO_VERSION + ", get " + found + "\n";
    return error_text = version_message.c_str();
  }
  if (desc->init) desc->init();
  return nullptr;
}

// A descriptor comes from outside: a missing text reads as empty, a
// negative count or a missing array as no variables, a missing step as a
// failed reaction and a missing reset as nothing to do.
static const char* text_or_empty(const char* text) { return text ? text : ""; }

static int count_of(int n, const dro_var_t* vars) { return (n > 0 && vars) ? n : 0; }

const char* DROLoad::name() { return text_or_empty(desc->name); }
int DROLoad::nb_inputs() { return count_of(desc->nb_inputs, desc->inputs); }
const char* DROLoad::input_ident(int i) { return text_or_empty(desc->inputs[i].ident); }
const char* DROLoad::input_type(int i) { return text_or_empty(desc->inputs[i].type); }
void* DROLoad::input_loc(int i) { return desc->inputs[i].loc; }
int DROLoad::nb_outputs() { return count_of(desc->nb_outputs, desc->outputs); }
const char* DROLoad::output_ident(int i) { return text_or_empty(desc->outputs[i].ident); }
const char* DROLoad::output_type(int i) { return text_or_empty(desc->outputs[i].type); }
void* DROLoad::output_loc(int i) { return desc->outputs[i].loc; }
int DROLoad::step() { return desc->step ? desc->step() : 1; }
int DROLoad::output_status(int) { return RP_OK; }

int DROLoad::reset_history() {
  if (desc->reset) desc->reset();
  return 0;
}
