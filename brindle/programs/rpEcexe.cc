// The ec-backed reactive program: RPExe over EcExec (see rpEcexe.h).
#include "programs/rpEcexe.h"

RPEcExe::~RPEcExe() {
  delete exe;
  if (owns_symbols) delete symbols;
  delete[] output_status_tab;
  delete[] assert_status_tab;
  delete[] local_status_tab;
}

int RPEcExe::init(const char* path, SymbolTable* table) {
  symbols = table;
  exe = new EcExec();
  if (exe->init(path, table) != 0) return 1;
  if (exe->net->node_name == 0) return 1;
  output_status_tab = new int[nb_outputs() + 1]();
  assert_status_tab = new int[nb_assertions() + 1]();
  local_status_tab = new int[nb_locals() + 1]();
  return 0;
}

const char* RPEcExe::name() { return symbols->symbol(exe->net->node_name); }
int RPEcExe::nb_inputs() { return exe->nb_inputs; }
int RPEcExe::nb_outputs() { return exe->nb_outputs; }
int RPEcExe::nb_assertions() { return exe->nb_asserts; }
int RPEcExe::nb_locals() { return exe->nb_locals; }
const char* RPEcExe::input_ident(int i) { return symbols->symbol(exe->input_syms[i]); }
const char* RPEcExe::output_ident(int i) { return symbols->symbol(exe->output_syms[i]); }
const char* RPEcExe::local_ident(int i) { return symbols->symbol(exe->local_syms[i]); }

// "bool", "int", "real" or the name of a declared type.
const char* RPEcExe::type_text(Exp* e) { return symbols->symbol(exe->net->type(e)->name); }
const char* RPEcExe::input_type(int i) { return type_text(exe->input_exps[i]); }
const char* RPEcExe::output_type(int i) { return type_text(exe->output_exps[i]); }
const char* RPEcExe::local_type(int i) { return type_text(exe->local_exps[i]); }

void* RPEcExe::input_loc(int i) { return &exe->input_items[i]->value; }
void* RPEcExe::output_loc(int i) { return &exe->output_items[i]->value; }
void* RPEcExe::local_loc(int i) {
  EvalItem* it = exe->local_items[i];
  return it ? &it->value : nullptr;
}

int RPEcExe::output_status(int i) { return output_status_tab[i]; }
int RPEcExe::assert_status(int i) { return assert_status_tab[i]; }
int RPEcExe::local_status(int i) { return local_status_tab[i]; }

int RPEcExe::allows_eval_outputs() { return 1; }

void RPEcExe::init_step() {
  exe->step_count++;
  exe->in_step = 1;
}

void RPEcExe::end_step() { exe->end_step(); }

int RPEcExe::reset_history() {
  exe->reset_history();
  return 0;
}

// The code of an item that has been brought up to date (or not, for locals).
static int code_of(EvalItem* it) {
  if (!it || it->is_bottom()) return RP_ABSENT;
  if (it->status & STATUS_DIVBYZERO) return RP_DIVBYZERO;
  if (it->status != 0) return RP_NIL;
  return RP_OK;
}

int RPEcExe::eval_outputs() {
  int n = 0;
  int m = exe->step_count;
  exe->eval_roots();
  int na = nb_assertions();
  for (int i = 0; i < na; i++) {
    EvalItem* it = exe->assert_items[i];
    it->update(m);
    int code = code_of(it);
    if (code == RP_OK && !it->value.i) code = RP_FALSE;
    if (code != RP_OK && code != RP_ABSENT) n++;
    assert_status_tab[i] = code;
  }
  int no = nb_outputs();
  for (int j = 0; j < no; j++) {
    EvalItem* it = exe->output_items[j];
    it->update(m);
    int code = code_of(it);
    if (code == RP_NIL || code == RP_DIVBYZERO) n++;
    output_status_tab[j] = code;
  }
  int nl = nb_locals();
  for (int k = 0; k < nl; k++) local_status_tab[k] = code_of(exe->local_items[k]);
  return n;
}

int RPEcExe::step() {
  init_step();
  int n = eval_outputs();
  if (n != 0) return n;
  end_step();
  return 0;
}
