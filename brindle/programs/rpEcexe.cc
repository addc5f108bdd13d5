// The ec-backed reactive program: RPExe over EcExec (see rpEcexe.h).
#include "programs/rpEcexe.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>

#include "support/errors.h"

RPEcExe::~RPEcExe() {
  delete exe;
  // A table handed to init by a caller stays the caller's; only load_file makes one that the
  // program owns.
  if (owns_symbols) delete symbols;
  delete[] output_status_tab;
  delete[] assert_status_tab;
  delete[] local_status_tab;
}

static int* status_tab(int n) {
  int* tab = new int[n + 1];
  std::fill(tab, tab + n + 1, static_cast<int>(RP_NIL));  // nothing computed yet
  return tab;
}

// Returns 0 on success and 1 on failure. The table is borrowed unless owns_symbols is set, and an
// object whose init failed is only fit to be destroyed.
int RPEcExe::init(const char* path, SymbolTable* table, bool hold, const Observe* observe) {
  PoolScope scope(&pool);
  symbols = table;
  exe = new EcExec();
  // The options go in before exe->init, which works with them: load_file finds in observe_unknown
  // a name that it could not match.
  exe->hold = hold;
  if (observe) {
    exe->observe_all = observe->all;
    exe->observe_names = observe->names;
  }
  if (exe->init(path, table) != 0) return 1;
  if (exe->net->node_name == 0) {
    Diagnostic("no node in ec file '%s'\n", path);
    return 1;
  }
  // The counts come from exe, so the status arrays can be sized only after its init has succeeded.
  output_status_tab = status_tab(nb_outputs());
  assert_status_tab = status_tab(nb_assertions());
  local_status_tab = status_tab(nb_locals());
  // Types computed now land in this program's pool.
  for (int i = 0; i < nb_inputs(); i++) input_type(i);
  for (int i = 0; i < nb_outputs(); i++) output_type(i);
  for (int i = 0; i < nb_locals(); i++) local_type(i);
  list_declared_locals();
  return 0;
}

// ---- loading from C++ ---------------------------------------------------------

std::unique_ptr<RPEcExe> RPEcExe::load_file(const char* path, bool hold, const Observe* observe) {
  FatalScope scope(FatalScope::PRINT);
  std::string detail;
  try {
    std::unique_ptr<RPEcExe> p(new RPEcExe());
    p->symbols = new SymbolTable();
    // Ownership is recorded before init runs, so the destructor frees the table on each failing
    // path too.
    p->owns_symbols = true;
    if (p->init(path, p->symbols, hold, observe) == 0) return p;
    if (p->exe && !p->exe->observe_unknown.empty())
      throw ObserveError(
          format("ecload: -observe: no local '%s' in %s", p->exe->observe_unknown.c_str(), path));
    // The text is copied into detail, which outlives p; init itself only returns a code.
    detail = last_diagnostic();
  } catch (const FatalError& e) {
    detail = e.detail;
  } catch (const std::bad_alloc&) {
    detail = "out of memory";
  }
  throw LoadError(detail.empty() ? "can't load ec file" : detail);
}

// The text goes through an anonymous in-memory file, read like any other.
std::unique_ptr<RPEcExe> RPEcExe::load_text(const char* text, size_t size,
                                            const Observe* observe) {
  int fd = memfd_create("ec", MFD_CLOEXEC);
  if (fd < 0) throw LoadError("can't make a file of the ec text");
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  // write may take only part of the text, so the loop goes on from where it stopped.
  for (size_t done = 0; done < size;) {
    ssize_t n = write(fd, text + done, size - done);
    if (n <= 0) throw LoadError("can't make a file of the ec text");
    done += static_cast<size_t>(n);
  }
  // Opening the /proc path gives a new file position at 0, although fd's own position is at the
  // end after the writes. closer keeps fd open until load_file has returned or thrown.
  return load_file(format("/proc/self/fd/%d", fd).c_str(), false, observe);
}

// ---- interface ------------------------------------------------------------------

const std::vector<HeldPort>* RPEcExe::held_ports() { return &exe->held; }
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
// A local without an item has no storage, so callers must expect null here, unlike for inputs and
// outputs.
void* RPEcExe::local_loc(int i) {
  EvalItem* it = exe->local_items[i];
  return it ? &it->value : nullptr;
}

// These three answer from arrays filled by the last eval_outputs and compute nothing themselves;
// before any step, and after reset_history, they read RP_NIL.
int RPEcExe::output_status(int i) { return output_status_tab[i]; }
int RPEcExe::assert_status(int i) { return assert_status_tab[i]; }
int RPEcExe::local_status(int i) { return local_status_tab[i]; }

int RPEcExe::allows_eval_outputs() { return 1; }

// ---- steps ----------------------------------------------------------------------

void RPEcExe::init_step() {
  // Clearing the fault first makes step_fault speak of the current step only. The raised
  // step_count is the stamp eval_outputs hands to each update and nil_clock_name compares with an
  // item's mark.
  fault = StepFault();
  exe->step_count++;
  exe->in_step = 1;
}

void RPEcExe::end_step() {
  try {
    FatalScope scope(FatalScope::SILENT);
    exe->end_step();
  } catch (const FatalError& e) {
    // Nothing is returned, so a caller learns of a stopped commit only through step_fault, as
    // step() does.
    stopped_step(e);
  }
}

void RPEcExe::abort_step() { exe->abort_step(); }

// The pointer is to a member that the next init_step or reset_history clears, so a caller that
// needs the fault longer must copy it.
const StepFault* RPEcExe::step_fault() { return fault.text.empty() ? nullptr : &fault; }

int RPEcExe::reset_history() {
  exe->reset_history();
  std::fill(output_status_tab, output_status_tab + nb_outputs(), static_cast<int>(RP_NIL));
  std::fill(assert_status_tab, assert_status_tab + nb_assertions(), static_cast<int>(RP_NIL));
  std::fill(local_status_tab, local_status_tab + nb_locals(), static_cast<int>(RP_NIL));
  fault = StepFault();
  return 0;
}

// The code of an item that has been brought up to date (or not, for locals).
static int code_of(EvalItem* it) {
  if (!it || it->is_bottom()) return RP_ABSENT;
  // Division by zero is itself a nonzero status, so it has to be tested before the general case or
  // it would be reported as nil.
  if (it->status & STATUS_DIVBYZERO) return RP_DIVBYZERO;
  if (it->status != 0) return RP_NIL;
  return RP_OK;
}

// Returns how many assertions and outputs went wrong, going through all of them so that every
// status is filled: one false assertion and one nil output give 2. A fatal condition gives 1 and
// sets the fault instead.
int RPEcExe::eval_outputs() {
  try {
    FatalScope scope(FatalScope::SILENT);
    int n = 0;
    int m = exe->step_count;
    exe->eval_roots();
    int na = nb_assertions();
    for (int i = 0; i < na; i++) {
      EvalItem* it = exe->assert_items[i];
      it->update(m);
      int code = code_of(it);
      // The value is looked at only when the code is RP_OK; a nil or absent assertion has no truth
      // value to test.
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
    // Locals are read as they stand, without an update, and do not add to n: a nil local alone
    // does not fail the step.
    for (int k = 0; k < nl; k++) local_status_tab[k] = code_of(exe->local_items[k]);
    return n;
  } catch (const FatalError& e) {
    return stopped_step(e);
  }
}

int RPEcExe::step() {
  init_step();
  int n = eval_outputs();
  // A failing count returns before end_step, so the step is not committed here.
  if (n != 0) return n;
  end_step();
  return fault.text.empty() ? 0 : 1;
}

// A step that a fatal condition stopped (a nil clock): named, then undone.
int RPEcExe::stopped_step(const FatalError& why) {
  // nil_clock_name reads the marks and statuses of the step in progress, so it must run before
  // abort_step undoes that step.
  fault = {why.detail, nil_clock_name(), why.kind == FailureKind::NIL_CLOCK};
  exe->abort_step();
  return 1;
}

EvalItem* RPEcExe::item_of(Exp* e) {
  // The stored pointer belongs to this engine only if the mark equals its key; otherwise the
  // expression has no item here and the result is null.
  return e->mark == exe->key ? static_cast<EvalItem*>(e->get_ptr_info(exe->key)) : nullptr;
}

// The variable whose value is the first clock found nil at this step: the
// clock of an assertion, of an output or of a memory. A clock on a clock is
// a conditional whose then-branch is the inner clock's variable.
std::string RPEcExe::nil_clock_name() {
  int m = exe->step_count;
  std::vector<EvalItem*> clocks;
  // The clock is operand 1 of an assertion or output and the last operand of a memory. The order
  // of gathering decides which nil clock is named when there are several.
  for (int i = 0; i < exe->nb_asserts; i++) clocks.push_back(exe->assert_items[i]->operands[1]);
  for (int j = 0; j < exe->nb_outputs; j++) clocks.push_back(exe->output_items[j]->operands[1]);
  for (EvalItem* mem : exe->memories) clocks.push_back(mem->operands[mem->nb_operands - 1]);
  EvalItem* nil = nullptr;
  // The mark test leaves out clocks not evaluated at this step, whose status would be an old one.
  for (EvalItem* c : clocks)
    if (!nil && c && c->mark == m && c->status != 0) nil = c;
  NormNet* net = exe->net;
  // Each round looks for a variable computed by the item nil. If none is found, it moves to the
  // then-branch of a three-operand item and tries again, at most 64 times; any other item ends the
  // search with an empty name.
  for (int depth = 0; nil && depth < 64; depth++) {
    for (IntList* list : {net->inputs, net->outputs, net->locals})
      for (IntList* l = list; l; l = l->next) {
        Exp* e = net->norm(l->value);
        // A clocked variable is written "if clock then value else bottom", so its value's item is
        // the one to compare.
        if (e->nature == IF_n && e->args[2] == net->bottom_exp) e = e->args[1];
        if (item_of(e) == nil) return net->symbol(l->value);
      }
    nil = nil->nb_operands == 3 ? nil->operands[1] : nullptr;
  }
  return "";
}

// ---- declared locals ------------------------------------------------------------

void RPEcExe::list_declared_locals() {
  NormNet* net = exe->net;
  for (IntList* l = net->locals; l; l = l->next) {
    Exp* e = net->norm(l->value);
    EvalItem* condition = nullptr;
    // The clock is split from the value so that declared_local can tell an absent local from a nil
    // one.
    if (e->nature == IF_n && e->args[2] == net->bottom_exp) {
      condition = item_of(e->args[0]);
      e = e->args[1];
    }
    // A local whose expression has no item is listed too, with a null item, so positions follow
    // the order of declaration.
    declared.push_back({l->value, item_of(e), condition});
  }
}

int RPEcExe::nb_declared_locals() { return static_cast<int>(declared.size()); }

LocalState RPEcExe::declared_local(int k) {
  const Declared& d = declared[static_cast<size_t>(k)];
  IdentInfo* info = exe->net->get_ident_info(d.sym);
  // A local with no known type, or with a tuple type, shows "?".
  const char* type =
      info && info->type && !info->type->is_tuple ? symbols->symbol(info->type->name) : "?";
  LocalState s{symbols->symbol(d.sym), type, nullptr, RP_UNUSED};
  // Without an item the local keeps RP_UNUSED and a null address.
  if (!d.item) return s;
  s.loc = &d.item->value;
  // Only a clock that is computed and false makes the local absent, whatever its item still holds.
  // With a nil clock the status comes from the value's own item. Nothing is brought up to date
  // here, so the answer reflects the last evaluation.
  bool clock_false = d.condition && d.condition->status == 0 && !d.condition->value.i;
  s.status = clock_false ? RP_ABSENT : code_of(d.item);
  return s;
}
