/* The descriptor a compiled reactive program (DRO) exports as the data
 * symbol "dro_desc". A host reads it in place: the program's name, its
 * inputs and outputs (identifier, type name, storage address) and its entry
 * points. Storage is a 32-bit int for bool (0/1) and int, a 64-bit double for
 * real and double. C and C++ can include this header. */
#pragma once

#define DRO_VERSION "1.1"

typedef struct dro_var_t {
  const char* ident;
  const char* type;
  void* loc;
} dro_var_t;

typedef struct dro_desc_t {
  const char* version; /* must be DRO_VERSION */
  const char* name;
  int nb_inputs;
  dro_var_t* inputs;
  int nb_outputs;
  dro_var_t* outputs;
  int (*step)(void); /* 0 for a correct reaction */
  void (*reset)(void);
  void (*init)(void); /* called once after loading; may be null */
} dro_desc_t;
