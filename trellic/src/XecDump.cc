// XecDump: the ec printer and the user-operator replacement.
// See XecDump.h for the contracts; the operator texts and the replacement
// tables are data below.
#include "XecDump.h"

#include <cstdio>
#include <cstring>

#include "Stack.h"

namespace XecDump {

using namespace XecAst;
using XecTyping::env;
using XecTyping::type_list;

// Each flag changes three things for its type: operators found in its table, constants, and the
// type name in declarations. With usrint set and x an int, `x + 1` prints as "UsrIntPlus (x,
// UsrInt_1)" instead of "(x + 1)", and `int` prints as "UsrInt".
bool usrint = false;
bool usrreal = false;
bool usrbool = false;

// ---- Sink ----------------------------------------------------------------------------

namespace {

// Where put() sends its text. A buffer that is set wins over the file, so the same printers serve
// both streams and strings.
struct sink {
  std::FILE* file = stdout;
  std::string* buffer = nullptr;  // set while string_of_simple_exp runs
};
sink out;

// Bytes for out.file not written yet. A printed program is millions of
// short pieces: put() copies them here and writes the block when it is
// full. Every public printer writes what is left before it returns, also by
// an error (flush_at_end), so that stdio holds all of it before a diagnostic
// is printed.
char pending[1 << 16];
// Bytes used in pending, at most its size. They belong to the current out.file, so they must be
// written before out.file changes.
std::size_t pending_size = 0;

// fwrite_unlocked takes no stream lock, and pending and out are shared without one, so printing
// must stay on one thread.
void flush_pending() {
  if (pending_size) fwrite_unlocked(pending, 1, pending_size, out.file);
  pending_size = 0;
}

// These nest: under dump_pack each declaration's printer has its own, so the block is written at
// the end of every declaration and the outer one writes only what remains. While a string is being
// built, out.file is unchanged, so a flush still sends earlier file output to the right stream.
struct flush_at_end {
  ~flush_at_end() { flush_pending(); }
};

void put(std::string_view s) {
  if (out.buffer) {
    out.buffer->append(s);
    return;
  }
  // With 65530 bytes waiting, a piece of 10 would make 65540, more than 65536, so the block is
  // written first and the piece starts a new one. A piece larger than the whole block goes
  // straight to the file, but only after that flush, which keeps the output in order.
  if (pending_size + s.size() > sizeof pending) {
    flush_pending();
    if (s.size() > sizeof pending) {
      fwrite_unlocked(s.data(), 1, s.size(), out.file);
      return;
    }
  }
  std::memcpy(pending + pending_size, s.data(), s.size());
  pending_size += s.size();
}

void put_exp(const env& en, const val_exp* e);

void put_name(sym name) { put(std::string_view(name.str())); }

// "[" k "]"
void put_index(int64_t k) {
  // The longest text, for the smallest int64, is 22 characters plus the final zero, so snprintf
  // never truncates and its result is the true length.
  char text[32];
  put(std::string_view(text,
                       std::snprintf(text, sizeof text, "[%lld]", static_cast<long long>(k))));
}

// Puts the saved sink back when string_of_simple_exp ends, also by an error.
struct sink_guard {
  // Copied when the guard is constructed, so the guard must be declared before out is changed.
  sink saved = out;
  ~sink_guard() { out = saved; }
};

}  // namespace

void to_stdout() {
  // The waiting bytes were meant for the old stream; after the assignment they would go to the new
  // one.
  flush_pending();
  out = sink{stdout, nullptr};
}

void to_stderr() {
  flush_pending();
  out = sink{stderr, nullptr};
}

// ---- User-operator replacement --------------------------------------------------------

namespace {

enum usr_type : unsigned char { B, I, R };

// A row applies only when the kind, the number of operand types and each type agree. The result
// type plays no part.
struct usr_entry {
  exp_nature nat;
  std::vector<usr_type> args;
  const char* func;
};

// DIV_n and SLASH_n both become UsrIntDiv. Each kind has one row per table; a kind found in
// several tables, such as EQUAL_n, is told apart by its operand types, and IF_n by its branches,
// since its condition is B everywhere.
const std::vector<usr_entry> int_table = {
    {UMINUS_n, {I}, "UsrIntChs"},     {EQUAL_n, {I, I}, "UsrIntEq"},
    {NEQ_n, {I, I}, "UsrIntNeq"},     {GTE_n, {I, I}, "UsrIntGte"},
    {GT_n, {I, I}, "UsrIntGt"},       {LTE_n, {I, I}, "UsrIntLte"},
    {LT_n, {I, I}, "UsrIntLt"},       {DIV_n, {I, I}, "UsrIntDiv"},
    {MOD_n, {I, I}, "UsrIntMod"},     {MINUS_n, {I, I}, "UsrIntMinus"},
    {PLUS_n, {I, I}, "UsrIntPlus"},   {SLASH_n, {I, I}, "UsrIntDiv"},
    {TIMES_n, {I, I}, "UsrIntTimes"}, {IF_n, {B, I, I}, "UsrIntIf"},
};

// DIV_n and MOD_n have no row here, so over reals they keep their infix form.
const std::vector<usr_entry> real_table = {
    {UMINUS_n, {R}, "UsrRealChs"},     {EQUAL_n, {R, R}, "UsrRealEq"},
    {NEQ_n, {R, R}, "UsrRealNeq"},     {GTE_n, {R, R}, "UsrRealGte"},
    {GT_n, {R, R}, "UsrRealGt"},       {LTE_n, {R, R}, "UsrRealLte"},
    {LT_n, {R, R}, "UsrRealLt"},       {MINUS_n, {R, R}, "UsrRealMinus"},
    {PLUS_n, {R, R}, "UsrRealPlus"},   {SLASH_n, {R, R}, "UsrRealDiv"},
    {TIMES_n, {R, R}, "UsrRealTimes"}, {IF_n, {B, R, R}, "UsrRealIf"},
};

const std::vector<usr_entry> bool_table = {
    {NOT_n, {B}, "UsrBoolNot"},    {EQUAL_n, {B, B}, "UsrBoolEq"}, {NEQ_n, {B, B}, "UsrBoolNeq"},
    {AND_n, {B, B}, "UsrBoolAnd"}, {OR_n, {B, B}, "UsrBoolOr"},    {IMPL_n, {B, B}, "UsrBoolImpl"},
    {XOR_n, {B, B}, "UsrBoolXor"}, {IF_n, {B, B, B}, "UsrBoolIf"},
};

// Kinds other than these three match nothing, so an operator over them keeps its ordinary form.
bool matches(usr_type want, const XecTyping::type_eff& t) {
  switch (want) {
    case B: return t->kind == XecTyping::BoolEff;
    case I: return t->kind == XecTyping::IntEff;
    case R: return t->kind == XecTyping::RealEff;
  }
  return false;
}

// Concatenated types of the operands: every operand is typed, so a typing
// error anywhere below stops the printing.
type_list operand_types(const env& en, exp_span ops) {
  type_list l;
  for (const val_exp* op : ops) {
    type_list t = XecTyping::exp_type(en, op);
    // One operand may add several types. An `if` whose branches are pairs gives 1 + 2 + 2 = 5
    // types, which fits no three-argument row, so it prints as a plain if.
    l.insert(l.end(), t.begin(), t.end());
  }
  return l;
}

// The function of `table` for nat applied to ops, or empty.
std::string lookup(const std::vector<usr_entry>& table, bool on, const env& en, exp_nature nat,
                   exp_span ops) {
  // Leaving here when the flag is off or there are no operands avoids typing anything. Past this
  // point the operands are typed before the kind is looked at, so a typing error surfaces even for
  // a kind that has no row.
  if (!on || ops.empty()) return {};
  type_list l = operand_types(en, ops);
  for (const usr_entry& entry : table) {
    // The size test also protects the loop below, which indexes entry.args by positions of l.
    if (entry.nat != nat || entry.args.size() != l.size()) continue;
    bool all = true;
    for (std::size_t i = 0; i < l.size(); i++) all = all && matches(entry.args[i], l[i]);
    if (all) return entry.func;
  }
  return {};
}

std::string found_or_failed(std::string f) {
  if (f.empty()) throw Errors::Failed();
  return f;
}

}  // namespace

std::string get_usr_int_func(const env& en, exp_nature nat, const std::vector<val_exp*>& ops) {
  return found_or_failed(lookup(int_table, usrint, en, nat, ops));
}
std::string get_usr_real_func(const env& en, exp_nature nat, const std::vector<val_exp*>& ops) {
  return found_or_failed(lookup(real_table, usrreal, en, nat, ops));
}
std::string get_usr_bool_func(const env& en, exp_nature nat, const std::vector<val_exp*>& ops) {
  return found_or_failed(lookup(bool_table, usrbool, en, nat, ops));
}

// Turns a real literal into text that can be part of a name: "1.5E+3" becomes "1_5Ep3". Plus and
// minus get different letters so that 1E+3 and 1E-3 stay distinct.
std::string correct_real(const std::string& text) {
  std::string s = text;
  for (char& c : s) {
    if (c == '+')
      c = 'p';
    else if (c == '-')
      c = 'm';
    else if (c == '.')
      c = '_';
  }
  return s;
}

std::string get_usr_int_const(const std::string& text) { return usrint ? "UsrInt_" + text : text; }
std::string get_usr_real_const(const std::string& text) {
  return usrreal ? "UsrReal_" + correct_real(text) : text;
}
std::string get_usr_bool_const(const std::string& text) {
  return usrbool ? "UsrBool" + text : text;
}

// ---- Expressions -----------------------------------------------------------------------

// Infix texts, indexed by kind; null for kinds printed otherwise.
const char* infix_text(exp_nature nat) {
  switch (nat) {
    case ARROW_n: return "->";
    case WHEN_n: return "when";
    case AND_n: return "and";
    case OR_n: return "or";
    case XOR_n: return "xor";
    case IMPL_n: return "=>";
    case EQUAL_n: return "=";
    case NEQ_n: return "<>";
    case GTE_n: return ">=";
    case GT_n: return ">";
    case LTE_n: return "<=";
    case LT_n: return "<";
    case DIV_n: return "div";
    case MOD_n: return "mod";
    case MINUS_n: return "-";
    case PLUS_n: return "+";
    case SLASH_n: return "/";
    case TIMES_n: return "*";
    default: return nullptr;
  }
}

namespace {

// Prefix words, printed as word "(" operand ")".
const char* prefix_text(exp_nature nat) {
  switch (nat) {
    case PRE_n: return "pre";
    case CURRENT_n: return "current";
    case NOT_n: return "not";
    case UMINUS_n: return "-";
    case REAL_n: return "real";
    case INT_n: return "int";
    // Conversions print as the name of their target type: UINT8_n is four places after INT8_n, as
    // Uint8Type is after Int8Type, so it gives "uint8".
    default: return is_conversion(nat) ? machine_type_name(conversion_type(nat)) : nullptr;
  }
}

void dump_list(const env& en, exp_span ops) {
  for (std::size_t i = 0; i < ops.size(); i++) {
    if (i) put(", ");
    put_exp(en, ops[i]);
  }
}

// Position of field `name` among the fields of the resolved struct types:
// exactly one must match.
[[gnu::noinline]] int64_t search_field_index(const env& en, sym name) {
  // -1 means not found yet. The search goes by name over all struct types and does not look at the
  // type of the selected expression, so a field name shared by two structs is an error even at the
  // same position. For a struct with fields x and y, y gives 1 and `e.y` prints as "e[1]".
  int64_t found = -1;
  XecTyping::iter_on_types(en, [&](sym, XecTyping::type_eff t) {
    if (t->kind != XecTyping::StructEff) return;
    for (std::size_t k = 0; k < t->fields.size(); k++) {
      if (t->fields[k].name != name) continue;
      if (found >= 0) throw Errors::Global_error("field not unique");
      found = static_cast<int64_t>(k);
    }
  });
  if (found < 0) throw Errors::Global_error("can'y find field");
  return found;
}

// The user function replacing e, or empty when no flag gives one. The
// tables are tried in the order int, real, bool; a table that does not
// match lets the next one try (the Failed signal of the public lookups,
// without the cost of an exception per printed node).
std::string usr_func(const env& en, const val_exp* e) {
  // At most one table can match: every int row needs an I, every real row an R, and the bool rows
  // only B. The order therefore affects the work done, not the result.
  std::string f = lookup(int_table, usrint, en, e->nat, e->ops());
  if (f.empty()) f = lookup(real_table, usrreal, en, e->nat, e->ops());
  if (f.empty()) f = lookup(bool_table, usrbool, en, e->nat, e->ops());
  return f;
}

// For type T with fields a and b this gives "T {a = 1; b = 2 }". Like the other noinline helpers,
// it keeps its locals out of put_exp's recursive frame.
[[gnu::noinline]] void dump_struct(const env& en, const val_exp* e) {
  put_name(e->name());
  put(" {");
  for (std::size_t i = 0; i < e->nops; i++) {
    put(i ? "; " : "");
    put_name(e->fields()[i]);
    put(" = ");
    put_exp(en, e->op(i));
  }
  put(" }");
}

[[gnu::noinline]] void dump_leaf_or_call(const env& en, const val_exp* e) {
  switch (e->nat) {
    case TRUE_n: put(get_usr_bool_const("true")); return;
    case FALSE_n: put(get_usr_bool_const("false")); return;
    case ICONST_n:
      // Testing the flag here spares a string copy per literal in the usual case, since
      // get_usr_int_const returns its result by value.
      if (usrint) return put(get_usr_int_const(e->name().str()));
      return put_name(e->name());
    case RCONST_n:
      if (usrreal) return put(get_usr_real_const(e->name().str()));
      return put_name(e->name());
    case IVAL_n: put(get_usr_int_const(ecint_of_int(e->ival()))); return;
    // The number is first written in "%E" form and then treated like a literal: with usrreal, 1.5
    // becomes "1.500000E+00" and prints as "UsrReal_1_500000Ep00".
    case RVAL_n: put(get_usr_real_const(ecreal_of_float(e->rval()))); return;
    case IDENT_n: put_name(e->name()); return;
    case CALL_n:
      put_name(e->name());
      // A call without operands passes one `true`, to agree with the __DUMMY parameter that the
      // declaration printers give to a node or function without inputs.
      if (e->nops == 0) {
        put("(true (*__DUMMY*))");
        return;
      }
      put(" (");
      dump_list(en, e->ops());
      put(")");
      return;
    default: break;
  }
  // Every kind in XEC_EXP_NATURES is handled here or in put_exp; a kind added to that list without
  // a printing case ends up here.
  throw Errors::Internal_error("XecDump.dump_val_exp", "unexpected expression kind");
}

// Prints e as a call of its user function when a flag gives one. Kept out
// of dump_val_exp so the recursion's frames stay small on deep expressions.
[[gnu::noinline]] bool dump_usr_call(const env& en, const val_exp* e) {
  std::string f = usr_func(en, e);
  // Nothing has been written yet, so the caller can still print the ordinary form.
  if (f.empty()) return false;
  put(f);
  put(" (");
  dump_list(en, e->ops());
  put(")");
  return true;
}

void put_exp(const env& en, const val_exp* e) {
  // The recursion goes as deep as the expression, so the check is made at each level.
  Stack::check();
  // The replacement is tried before the ordinary forms, and the flags are tested first so that a
  // plain run types no operands.
  if ((usrint || usrreal || usrbool) && dump_usr_call(en, e)) return;
  if (const char* op = infix_text(e->nat)) {
    // Every infix node gets its own parentheses, so precedence never matters: a plus the product
    // of b and c prints as "(a + (b * c))". An infix kind must have two operands.
    put("(");
    put_exp(en, e->op(0));
    put(" ");
    put(op);
    put(" ");
    put_exp(en, e->op(1));
    put(")");
    return;
  }
  if (const char* word = prefix_text(e->nat)) {
    put(word);
    put("(");
    put_exp(en, e->op(0));
    put(")");
    return;
  }
  switch (e->nat) {
    case IF_n:
      put("(if ");
      put_exp(en, e->op(0));
      put(" then ");
      put_exp(en, e->op(1));
      put(" else ");
      put_exp(en, e->op(2));
      put(")");
      return;
    case DIESE_n:
      put("# (");
      dump_list(en, e->ops());
      put(")");
      return;
    case TUPLE_n:
      put("(");
      dump_list(en, e->ops());
      put(")");
      return;
    case PROJ_n:
      put_exp(en, e->op(0));
      put_index(e->ival());
      return;
    case FIELD_n:
      put_exp(en, e->op(0));
      put_index(search_field_index(en, e->name()));
      return;
    case STRUCT_n: dump_struct(en, e); return;
    default: dump_leaf_or_call(en, e); return;
  }
}

}  // namespace

void dump_val_exp(const env& en, const val_exp* e) {
  flush_at_end flush;
  put_exp(en, e);
}

// With a user flag on, operands are still typed, here against the empty environment.
void dump_simple_exp(const val_exp* e) { dump_val_exp(XecTyping::empty_env(), e); }

std::string string_of_simple_exp(const val_exp* e) {
  std::string text;
  text.reserve(100);
  // The guard must come before the next line: made after it, it would save the pointer to text,
  // and out would keep pointing at a string that is gone once this function returns.
  sink_guard guard;
  out.buffer = &text;
  dump_simple_exp(e);
  return text;
}

// ---- Declarations ---------------------------------------------------------------------

namespace {

void put_type(const type_exp& t) {
  switch (t.kind) {
    case BoolType: put(usrbool ? "UsrBool" : "bool"); return;
    case IntType: put(usrint ? "UsrInt" : "int"); return;
    case RealType: put(usrreal ? "UsrReal" : "real"); return;
    case TypeId: put_name(t.id); return;
    // Machine integer types keep their names even under usrint, as the user tables cover only the
    // plain int.
    default: put(machine_type_name(t.kind)); return;
  }
}

}  // namespace

void dump_type_exp(const env&, const type_exp& t) {
  flush_at_end flush;
  put_type(t);
}

namespace {

// NAME " : " TYPE, and "(" that ") when " c for a clocked one.
void dump_var(const typed_clocked_ident& v) {
  if (v.clock) put("(");
  put_name(v.name);
  put(" : ");
  put_type(v.type);
  if (v.clock) {
    put(") when ");
    put_name(*v.clock);
  }
}

// Puts separators between the variables but nothing after the last, so the caller ends the list:
// dump_node_def adds ";" after the locals and closes the parenthesis after the outputs.
void dump_vars(const std::vector<typed_clocked_ident>& vs) {
  for (std::size_t i = 0; i < vs.size(); i++) {
    put(i ? ";\n   " : "   ");
    dump_var(vs[i]);
  }
}

void dump_params(const std::vector<typed_ident>& ps) {
  for (std::size_t i = 0; i < ps.size(); i++) {
    if (i) put("; ");
    put_name(ps[i].name);
    put(" : ");
    put_type(ps[i].type);
  }
}

void dump_inputs(const std::vector<input>& ins) {
  // An empty input list is printed as one unused bool parameter, which calls without operands fill
  // with `true`.
  if (ins.empty()) put("__DUMMY : bool");
  for (std::size_t i = 0; i < ins.size(); i++) {
    if (i) put(";\n");
    put(ins[i].kind == ConstInput ? "   const " : "   ");
    dump_var(ins[i].id);
  }
}

// The base is printed before the selector, so the outermost selector comes last: field f of
// element 2 of x prints as "x[2].f". Every kind but LeftId needs a non-null base.
void dump_left(const env& en, const left& l) {
  Stack::check();
  switch (l.kind) {
    case LeftId: put_name(l.id); return;
    case LeftField:
      dump_left(en, *l.base);
      put(".");
      put_name(l.id);
      return;
    case LeftIndex:
      dump_left(en, *l.base);
      put("[");
      put_exp(en, l.index());
      put("]");
      return;
    case LeftSlice:
      dump_left(en, *l.base);
      put("[");
      put_exp(en, l.from());
      put(" .. ");
      put_exp(en, l.to());
      if (l.step()) {
        put(" step ");
        put_exp(en, l.step());
      }
      put("]");
      return;
  }
}

void dump_body(const env& en, const node_info& node) {
  for (const pragma& p : node.pragmas) {
    put("--%");
    put_name(p.text);
    put("\n");
  }
  for (const val_exp* a : node.asserts) {
    put("   assert ");
    put_exp(en, a);
    put(";\n");
  }
  for (const equation& eq : node.equations) {
    put("   ");
    for (std::size_t i = 0; i < eq.lefts.size(); i++) {
      if (i) put(", ");
      dump_left(en, eq.lefts[i]);
    }
    put(" = ");
    put_exp(en, eq.rhs);
    put(";\n");
  }
}

}  // namespace

void dump_node_def(const env& en, const node_info& node) {
  flush_at_end flush;
  put(node.imported ? "node imported " : "node ");
  put_name(node.name);
  put(" (\n");
  dump_inputs(node.inputs);
  put("\n) returns (\n");
  dump_vars(node.outputs);
  put("\n);\n");
  // An imported node has only its signature, so no var section or let ... tel body may follow.
  if (node.imported) return;
  if (!node.locals.empty()) {
    put("var\n");
    dump_vars(node.locals);
    put(";\n");
  }
  put("let\n");
  dump_body(en, node);
  put("tel\n");
}

void dump_func_def(const env&, const func_info& func) {
  flush_at_end flush;
  put(func.unsafe ? "unsafe function " : func.imported ? "function imported " : "function ");
  put_name(func.name);
  put(" (\n");
  if (func.inputs.empty()) put("__DUMMY : bool");
  dump_params(func.inputs);
  put("\n) returns (\n");
  dump_params(func.outputs);
  put("\n);\n");
}

void dump_const_def(const env& en, const const_info& c) {
  flush_at_end flush;
  put("const ");
  put_name(c.name);
  if (c.kind == DefConst) {
    put(" = ");
    put_exp(en, c.exp);
  } else {
    put(" : ");
    // The type is optional in const_info but always present for an ExternConst, which is what
    // allows this dereference.
    put_type(*c.type);
  }
  put(";\n");
}

void dump_type_def(const env&, const type_info& t) {
  flush_at_end flush;
  // Thrown before the first put, so no half-written declaration reaches the output.
  if (t.kind == EnumType) throw Errors::Global_error("enumerate types not implemented");
  put("type ");
  put_name(t.name);
  switch (t.kind) {
    case ExternType: break;
    case AliasType:
      put(" = ");
      put_type(t.alias);
      break;
    case EnumType: break;
    case StructType:
      put(" = struct {");
      // Goes through the field list, which has the declaration order; the table is an unordered
      // map and serves only to look up each type.
      for (std::size_t i = 0; i < t.st.fields.size(); i++) {
        if (i) put("; ");
        put_name(t.st.fields[i]);
        put(": ");
        put_type(t.st.table.at(t.st.fields[i]).type);
      }
      put("}");
      break;
  }
  put(";\n");
}

void dump_pack(const pack& p) {
  flush_at_end flush;
  // Built once and shared by constants, types and functions. Nodes get their own environment
  // below, made from the pack and the node together.
  const env pack_env = XecTyping::get_env(p);
  for (const def_item& item : p.items) {
    switch (item.kind) {
      // at() throws if an item names an entry its table lacks, so a pass that removes or renames a
      // declaration must update items and the table together.
      case ConstItem: dump_const_def(pack_env, p.consts.at(item.name)); break;
      case TypeItem: dump_type_def(pack_env, p.types.at(item.name)); break;
      case OperItem: {
        const oper_info& op = p.opers.at(item.name);
        if (op.kind == FuncOper) {
          dump_func_def(pack_env, op.func);
        } else {
          const env node_env = XecTyping::get_env(p, &op.node);
          dump_node_def(node_env, op.node);
        }
        break;
      }
    }
  }
}

}  // namespace XecDump
