// Program interface of a loaded ec node.
//
// NetInterface loads an ec file into a normalised, minimised network and
// lists the node's inputs, outputs, assertions and locals with their final
// expressions, in declaration order.  The execution engine extends it.  The
// unit also holds the control analysis, which finds the boolean
// memories (state variables) and non-event booleans (conditions) of the
// normalised network.
#pragma once

#include <vector>

#include "network/net_check.h"
#include "network/net_hold.h"
#include "network/net_norm.h"

// What the interface knows of one registered expression; kept in the
// expression's annotations under the interface key.
struct InterfaceInfo {
  int cond_no = 0;
  int statevar_no = 0;
  int control_no = 0;
  IntList* output_positions = nullptr;  // 1-based, most recent first
  IntList* local_positions = nullptr;   // 1-based, most recent first
  int input_position = 0;
  int assert_position = 0;
  NET_POOLED
};

class PNetInterface {
 public:
  NormNet* net = nullptr;
  int nb_inputs = 0, nb_outputs = 0, nb_locals = 0, nb_asserts = 0;
  Exp** input_exps = nullptr;
  Exp** output_exps = nullptr;
  Exp** local_exps = nullptr;
  Exp** assert_exps = nullptr;
  int* input_syms = nullptr;
  int* output_syms = nullptr;
  int* local_syms = nullptr;
  int nb_conds = 0, nb_statevars = 0, nb_controls = 0;
  Exp** conds = nullptr;
  Exp** statevars = nullptr;
  Exp** controls = nullptr;
  std::vector<Exp*> cond_list, statevar_list, control_list;
  int interface_key;
  int find_key = -1;
  int order_key = -1;

  PNetInterface();

  // The record of e, created empty on first use.
  InterfaceInfo* info(Exp* e);
  // The record of e, or null when e was never registered.
  InterfaceInfo* find_info(Exp* e);
  void add_input(Exp* e, int v);
  void add_output(Exp* e, int v);
  void add_local(Exp* e, int v);
  void add_assert(Exp* e);

  // Control analysis helpers (see NetInterface::find_control).
  void check_order();
  int rec_check_order(Exp* e);
  void rec_find_control(Exp* e);
  bool is_bool_mem(Exp* e);
  bool is_non_ev_bool(Exp* e);
  bool is_comp(Exp* e);
  void add_statevar(Exp* e);
  void add_cond(Exp* e);
};

class NetInterface : public PNetInterface {
 public:
  NetInterface();
  explicit NetInterface(const char* path, int no_min = 0, int bool_opt = 0);
  NetInterface(const char* path, SymbolTable* t, int no_min = 0, int bool_opt = 0);
  virtual ~NetInterface();
  NetInterface(const NetInterface&) = delete;
  // Set before init: the ports of a declared type are held (net_hold.h),
  // and held lists them once loaded.
  bool hold = false;
  std::vector<HeldPort> held;
  NetInterface& operator=(const NetInterface&) = delete;

  // Loads path by running the passes below in this order: read, the clocks
  // of constants (Net::clock_constants), the type check (EcCheck), hold
  // (when asked, net_hold.h), normalisation and minimisation (NormNet::build;
  // no minimisation with no_min), register_interface, observe, compile.
  // Returns 0, or 1 after a syntax error ("syntax errors..." on standard
  // error) or a failed observe or compile; the other passes' errors are
  // fatal.
  int init(const char* path, SymbolTable* t, int no_min, int bool_opt);

  // Reading.  Needs: nothing (a network of an earlier load is dropped).
  // Changes: net is a fresh network over t filled from path; source holds
  // what the type check needs.  0, or 1 after a syntax error.
  int read(const char* path, SymbolTable* t, CheckSource* source);
  // Registration.  Needs: the network normalised (NormNet::build).
  // Changes: the input, output, assertion and local arrays list the final
  // expressions in declaration order, each recorded in its InterfaceInfo.
  void register_interface();
  // The engine's passes after registration; nothing to do for a bare
  // interface.  0 on success, 1 on failure (message written).
  virtual int observe() { return 0; }
  virtual int compile() { return 0; }

  // Numbers the state variables and conditions reachable from the
  // assertions and outputs (needs init); with add_dummy, a network without
  // state variable gets the shared INIT_n of false as its only one.
  void find_control(int add_dummy);
};
