// Inline: one node for the simulator. See Inline.h.
//
// The expansion walks the root node's assertions and equations in order and
// rewrites each expression in a scope: the names of the node being
// expanded as they appear in the result, and the clock its base clock
// stands for. A node call met on the way first rewrites its arguments,
// then appends the callee's instance to the body (its comment, its input
// equations, then its own assertions and equations, rewritten in a scope of
// its own), and is replaced by the instance's outputs. So an instance's
// lines come before the line that uses it, nested ones first.
#include "Inline.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "Errors.h"
#include "InlineCheck.h"
#include "Kind2Orthel.h"
#include "Stack.h"
#include "Xec.h"
#include "XecDump.h"
#include "XecLexer.h"
#include "XecTyping.h"

namespace Inline {

using namespace XecAst;

namespace {

// The reader keeps a name in a 256-byte buffer.
constexpr std::size_t max_name = 255;

// Words of the reader's lexer (its own list, shared as data) that are not
// keywords of trellic's, or are, but read differently: a name spelled so is
// renamed.
bool is_reader_keyword(std::string_view s) {
  static const char* const words[] = {
#define EC_KEYWORD(word, token, has_text) #word,
#include "../../brindle/network/ec_keywords.def"
#undef EC_KEYWORD
  };
  for (const char* w : words)
    if (s == w) return true;
  return false;
}

[[noreturn]] void fail(const std::string& msg) { throw Errors::Global_error(msg); }

void check_length(const std::string& name) {
  if (name.size() > max_name)
    fail("name longer than " + std::to_string(max_name) +
         " characters for the simulator: " + name.substr(0, 40) + "...");
}

// The names of one node as they appear in the result, and the clock its
// base clock stands for (empty: the base clock).
struct scope {
  const node_info* node = nullptr;
  const XecTyping::env* en = nullptr;  // the node's own environment, original names
  flat_map<sym, sym> names;
  sym clock;
  std::string called_at;  // " called at line N" for an instance, empty for the root
};

struct inliner {
  const XecParser::parsed_file& file;
  const pack& p;
  expanded out;
  sym_map<XecTyping::env> envs;  // of each node met, by name
  sym_map<sym> safe_names;       // names of the input kept in the result
  sym_map<int> enum_ranks;       // each value of an enumeration (kind2), by name
  flat_set<sym> used_types, used_consts, used_funcs;
  std::vector<sym> active;         // the nodes being expanded, outermost first
  std::vector<sym> active_consts;  // the constants being substituted
  long instances = 0;
  long assertions = 0;
  // The line reported for names met while a property is rewritten: its
  // expression was read from the pragma's text, not from the file.
  int pragma_line = 0;

  explicit inliner(const XecParser::parsed_file& f) : file(f), p(f.pack) {}

  // ---- Names ---------------------------------------------------------------------------

  // `text`, or `text` with the first suffix "_N" that no name of the
  // input nor of the result has: every name read or made is interned, so a
  // text never interned is free.
  sym fresh(const std::string& text) {
    std::string name = text;
    for (long k = 1; sym::find(name); k++) name = text + "_" + std::to_string(k);
    check_length(name);
    return sym(name);
  }

  // A name of the input as the reader takes it: itself, or for "a::b" and
  // the reader's keywords a fresh name made from it.
  sym safe(sym name) {
    auto found = safe_names.find(name);
    if (found != safe_names.end()) return found->second;
    const std::string& s = name.str();
    sym result = name;
    if (s.find("::") != std::string::npos) {
      std::string t;
      for (std::size_t i = 0; i < s.size(); i++) {
        if (s.compare(i, 2, "::") == 0) {
          t += "__";
          i++;
        } else {
          t += s[i];
        }
      }
      result = fresh(t);
    } else if (is_reader_keyword(s)) {
      result = fresh(s + "_");
    }
    check_length(result.str());
    safe_names.emplace(name, result);
    return result;
  }

  // ---- Declarations --------------------------------------------------------------------

  const XecTyping::env& env_of(const node_info& node) {
    auto found = envs.find(node.name);
    if (found == envs.end()) found = envs.emplace(node.name, XecTyping::get_env(p, &node)).first;
    return found->second;
  }

  // ---- Machine integers -----------------------------------------------------------------
  // The simulator's int is 32-bit two's complement with wrap-around: int32
  // is int; int8, int16, uint8 and uint16 are int with every arithmetic
  // result and conversion wrapped into their range (wrapped()); the 64-bit
  // types and uint32 have no counterpart.

  place machine_at = no_place;  // where the expression being rewritten is, for messages
  sym machine_at_name;

  // Refuses a machine type the simulator cannot hold; `name` at `at` places it.
  void check_machine(type_kind k, sym name, place at) const {
    if (k != Int64Type && k != Uint32Type && k != Uint64Type) return;
    fail("type " + std::string(machine_type_name(k)) + " (line " + line_of(name, at) +
         "): the simulator has no 64-bit integer");
  }

  // The machine type of e in scope s, if it has one (and is not int32).
  std::optional<type_kind> small_type(const val_exp* e, const scope& s) const {
    if (!s.en) return std::nullopt;
    try {
      XecTyping::type_list t = XecTyping::exp_type(*s.en, e);
      if (t.size() == 1 && t[0]->kind == XecTyping::MachineEff && t[0]->machine != Int32Type)
        return t[0]->machine;
    } catch (const Errors::Fatal&) {
    } catch (const Errors::Global_error&) {
    } catch (const Errors::Internal_error&) {
    }
    return std::nullopt;
  }

  // x brought into the range of k: ((x + o) mod 2^w + 2^w) mod 2^w - o,
  // with o = 2^(w-1) for a signed type and 0 for an unsigned one. The
  // simulator's int wraps modulo 2^32, a multiple of 2^w, so x may have
  // wrapped on the way.
  static val_exp* wrapped(type_kind k, val_exp* x) {
    const int64_t size = int64_t{1} << machine_width(k);
    const int64_t offset = machine_signed(k) ? size / 2 : 0;
    if (offset) x = make_val_exp(PLUS_n, {x, int_exp(offset)});
    val_exp* r = make_val_exp(MOD_n, {x, int_exp(size)});
    r = make_val_exp(MOD_n, {make_val_exp(PLUS_n, {r, int_exp(size)}), int_exp(size)});
    if (offset) r = make_val_exp(MINUS_n, {r, int_exp(offset)});
    return r;
  }

  // n as the simulator reads it: a negative value is the negation of a
  // literal, and the least int is made by arithmetic.
  static val_exp* int_literal(int64_t n) {
    if (n >= 0) return int_exp(n);
    if (n == INT32_MIN)
      return make_val_exp(MINUS_n, {make_val_exp(UMINUS_n, {int_exp(INT32_MAX)}), int_exp(1)});
    return make_val_exp(UMINUS_n, {int_exp(-n)});
  }

  // A conversion, or an arithmetic operator, of the rewritten operands `ops`.
  val_exp* machine_op(const val_exp* e, const std::vector<val_exp*>& ops, const scope& s) {
    if (is_conversion(e->nat)) {
      type_kind k = conversion_type(e->nat);
      check_machine(k, machine_at_name, machine_at);
      if (ops[0]->nat == ICONST_n)
        return int_literal(wrap_machine(k, int_of_ecint(ops[0]->name().str())));
      if (k == Int32Type) return ops[0];
      return wrapped(k, ops[0]);
    }
    if (e->nat == INT_n) {
      XecTyping::type_list t;
      if (s.en) {
        try {
          t = XecTyping::exp_type(*s.en, e->op(0));
        } catch (const Errors::Fatal&) {
        } catch (const Errors::Global_error&) {
        } catch (const Errors::Internal_error&) {
        }
      }
      if (t.size() == 1 && t[0]->kind == XecTyping::MachineEff) return ops[0];
      return nullptr;
    }
    if (!has_small_types) return nullptr;
    switch (e->nat) {
      case PLUS_n:
      case MINUS_n:
      case TIMES_n:
      case SLASH_n:
      case DIV_n:
      case UMINUS_n:
        if (std::optional<type_kind> k = small_type(e, s)) return wrapped(*k, rebuild_exp(e, ops));
        return nullptr;
      default: return nullptr;
    }
  }

  bool has_small_types = false;  // machine types can occur (the file is kind2's)

  // t with aliases expanded; an abstract type is recorded as used. A
  // machine integer type becomes int (or is refused; `name` at `at` is
  // what has the type).
  type_exp expand_type(const type_exp& t, sym name = {}, place at = no_place, int depth = 0) {
    if (is_machine_type(t.kind)) {
      check_machine(t.kind, name, at);
      return type_exp{IntType, {}};
    }
    if (t.kind != TypeId) return t;
    auto found = p.types.find(t.id);
    if (found == p.types.end()) fail("undeclared type " + t.id.str());
    const type_info& info = found->second;
    switch (info.kind) {
      case AliasType:
        if (depth > 1000) fail("recursive definition of type " + t.id.str());
        return expand_type(info.alias, name, at, depth + 1);
      case ExternType: used_types.insert(t.id); return type_exp{TypeId, safe(t.id)};
      case EnumType:
        // kind2's enumerations become int, each value its rank.
        if (!has_small_types) fail("enumerate types not implemented");
        return type_exp{IntType, {}};
      case StructType: break;
    }
    fail("structures and arrays are not taken by the simulator: type " + t.id.str());
  }

  void use_func(const func_info& f) {
    if (!used_funcs.insert(f.name)) return;
    func_info g = f;
    g.name = safe(f.name);
    for (std::vector<typed_ident>* v : {&g.inputs, &g.outputs})
      for (typed_ident& param : *v) {
        param.name = safe(param.name);
        param.type = expand_type(param.type, param.name, param.at);
      }
    out.funcs.push_back(std::move(g));
  }

  // ---- Expressions ---------------------------------------------------------------------

  // A constant in scope s: on the base clock it stands, on a clock c it
  // is sampled, since the reader gives a constant the base clock.
  static val_exp* on_clock(val_exp* k, const scope& s) {
    if (s.clock.empty()) return k;
    return make_val_exp(WHEN_n, {k, ident_exp(s.clock)});
  }

  // The line of an occurrence of `name` at `at`, as text.
  std::string line_of(sym name, place at) const {
    int line = pragma_line ? pragma_line : file.lexeme_of(name, at).line;
    return line > 0 ? std::to_string(line) : "?";
  }

  val_exp* rewrite(const val_exp* e, scope& s) {
    Stack::check();
    switch (e->nat) {
      case TRUE_n:
      case FALSE_n:
      case ICONST_n:
      case IVAL_n:
      case RVAL_n: return on_clock(const_cast<val_exp*>(e), s);
      case RCONST_n: return on_clock(real_constant(e), s);
      case IDENT_n: return name(e, s);
      case WHEN_n: {
        val_exp* sampled = rewrite(e->op(0), s);
        const val_exp* c = e->op(1);
        val_exp* clock = c->nat == IDENT_n && s.names.find(c->name()) ? name(c, s) : rewrite(c, s);
        return make_val_exp(WHEN_n, {sampled, clock});
      }
      case CALL_n: return call(e, s);
      case FIELD_n:
      case STRUCT_n:
      case PROJ_n: fail("structures and arrays are not taken by the simulator");
      default: break;
    }
    std::vector<val_exp*> ops;
    ops.reserve(e->nops);
    for (const val_exp* a : e->ops()) ops.push_back(rewrite(a, s));
    if (val_exp* lowered = machine_op(e, ops, s)) return lowered;
    return rebuild_exp(e, ops);
  }

  // A real literal with a digit before its point: ".5" is not a real to the reader.
  static val_exp* real_constant(const val_exp* e) {
    const std::string& text = e->name().str();
    if (text.empty() || text[0] != '.') return const_cast<val_exp*>(e);
    return make_named_exp(RCONST_n, sym("0" + text), {}, e->at());
  }

  // A flow of the scope, a constant, or an abstract constant.
  val_exp* name(const val_exp* e, scope& s) {
    sym x = e->name();
    if (const sym* renamed = s.names.find(x)) return ident_exp(*renamed);
    auto c = p.consts.find(x);
    if (c == p.consts.end()) {
      auto rank = enum_ranks.find(x);
      if (rank != enum_ranks.end())
        return on_clock(make_named_exp(ICONST_n, sym(std::to_string(rank->second)), {}, e->at()), s);
      fail("undeclared flow " + x.str() + " in node " + s.node->name.str() + " (line " +
           line_of(x, e->at()) + ")");
    }
    const const_info& k = c->second;
    if (k.kind == ExternConst) {
      if (used_consts.insert(x)) {
        const_info d = k;
        d.name = safe(x);
        d.type = expand_type(*k.type, k.name, k.at);
        out.consts.push_back(d);
      }
      return on_clock(ident_exp(safe(x)), s);
    }
    for (sym a : active_consts)
      if (a == x) fail("recursive definition of constant " + x.str());
    // The value is read among constants only: a flow of the node that has
    // the name of a constant used in it does not stand for it.
    scope consts;
    consts.node = s.node;
    consts.clock = s.clock;
    active_consts.push_back(x);
    val_exp* value = rewrite(k.exp, consts);
    active_consts.pop_back();
    return value;
  }

  val_exp* call(const val_exp* e, scope& s) {
    sym f = e->name();
    auto found = p.opers.find(f);
    if (found == p.opers.end()) fail("undeclared operator " + f.str());
    const oper_info& op = found->second;
    if (op.kind == NodeOper && op.node.imported) refuse_imported(op.node);
    if (op.kind == NodeOper) return instance(e, op.node, s);
    use_func(op.func);
    std::vector<val_exp*> args;
    for (const val_exp* a : e->ops()) args.push_back(rewrite(a, s));
    // A call without arguments: the reader takes one, which gives it its clock.
    if (args.empty() && !s.clock.empty()) args.push_back(on_clock(make_val_exp(TRUE_n), s));
    return make_named_exp(CALL_n, safe(f), args, e->at());
  }

  [[noreturn]] void refuse_imported(const node_info& n) const {
    fail("node " + n.name.str() + " (line " + line_of(n.name, n.at) +
         ") is imported: it has no body to simulate");
  }

  // ---- Instances -----------------------------------------------------------------------

  // The clock of the call `e` in the caller's scope: that of its arguments,
  // which must agree.
  sym call_clock(const val_exp* e, const scope& caller) {
    if (e->nops == 0) return caller.clock;
    const XecTyping::env& en = *caller.en;
    XecTyping::clock first = XecTyping::exp_clock(en, e->op(0));
    for (std::size_t i = 1; i < e->nops; i++)
      if (!(XecTyping::exp_clock(en, e->op(i)) == first))
        fail("the arguments of the call of " + e->name().str() + " at line " +
             line_of(e->name(), e->at()) + " are on different clocks");
    if (first.is_base()) return caller.clock;
    const sym* renamed = caller.names.find(first.on);
    return renamed ? *renamed : first.on;
  }

  // Declares a flow of an instance, on its own clock renamed, or on the
  // instance's clock.
  void declare(const typed_clocked_ident& v, const scope& s) {
    typed_clocked_ident d;
    d.name = *s.names.find(v.name);
    d.type = expand_type(v.type, v.name, v.at);
    if (v.clock) {
      const sym* c = s.names.find(*v.clock);
      d.clock = c ? *c : *v.clock;
    } else if (!s.clock.empty()) {
      d.clock = s.clock;
    }
    out.node.locals.push_back(d);
  }

  val_exp* instance(const val_exp* e, const node_info& callee, scope& caller) {
    sym f = callee.name;
    if (!caller.en) fail("call of node " + f.str() + " in a constant");
    for (sym a : active)
      if (a == f) fail("recursive call of node " + f.str());
    std::string line = line_of(f, e->at());

    std::vector<val_exp*> args;
    for (const val_exp* a : e->ops()) flatten_tuple(rewrite(a, caller), args);
    if (args.size() != callee.inputs.size())
      fail("call of node " + f.str() + " (line " + line + "): " + counted(args.size(), "argument") +
           ", " + counted(callee.inputs.size(), "input") + " expected");

    scope s;
    s.node = &callee;
    s.en = &env_of(callee);
    s.clock = call_clock(e, caller);
    const std::string prefix = "_i" + std::to_string(++instances) + "_" + safe(f).str() + "_";
    for (const input& in : callee.inputs) s.names[in.id.name] = fresh(prefix + in.id.name.str());
    for (const auto* vars : {&callee.outputs, &callee.locals})
      for (const typed_clocked_ident& v : *vars) s.names[v.name] = fresh(prefix + v.name.str());
    for (const input& in : callee.inputs) declare(in.id, s);
    for (const auto* vars : {&callee.outputs, &callee.locals})
      for (const typed_clocked_ident& v : *vars) declare(v, s);

    body_item comment;
    comment.kind = body_item::Comment;
    comment.text = prefix + "*: node " + f.str() + ", called at line " + line + " from node " +
                   caller.node->name.str();
    out.body.push_back(std::move(comment));
    const int call_line = std::atoi(line.c_str());
    for (std::size_t i = 0; i < args.size(); i++)
      add_equation({*s.names.find(callee.inputs[i].id.name)}, args[i], call_line);

    s.called_at = " called at line " + line;
    active.push_back(f);
    expand_body(callee, s);
    active.pop_back();

    if (callee.outputs.size() == 1) return ident_exp(*s.names.find(callee.outputs[0].name));
    std::vector<val_exp*> outs;
    for (const typed_clocked_ident& v : callee.outputs)
      outs.push_back(ident_exp(*s.names.find(v.name)));
    return make_val_exp(TUPLE_n, outs);
  }

  static void flatten_tuple(val_exp* e, std::vector<val_exp*>& into) {
    Stack::check();
    if (e->nat != TUPLE_n) {
      into.push_back(e);
      return;
    }
    for (val_exp* a : e->ops()) flatten_tuple(a, into);
  }

  // ---- Bodies --------------------------------------------------------------------------

  // The n values of a tuple-valued expression, one per item: a tuple, or
  // "->", "pre", "current", "when" and "if" over tuples, applied item by
  // item ("(0, 0) -> pre (b, a)" gives "0 -> pre b" and "0 -> pre a").
  // False for what has no items of its own (a call of a function).
  static bool items_of(val_exp* e, std::size_t n, std::vector<val_exp*>& into) {
    Stack::check();
    std::vector<val_exp*> a, b;
    switch (e->nat) {
      case TUPLE_n:
        flatten_tuple(e, a);
        break;
      case PRE_n:
      case CURRENT_n:
        if (!items_of(e->op(0), n, b)) return false;
        for (val_exp* x : b) a.push_back(make_val_exp(e->nat, {x}));
        break;
      case WHEN_n:
        if (!items_of(e->op(0), n, b)) return false;
        for (val_exp* x : b) a.push_back(make_val_exp(WHEN_n, {x, e->op(1)}));
        break;
      case ARROW_n:
      case IF_n: {
        const std::size_t first = e->nat == IF_n ? 1 : 0;
        std::vector<val_exp*> c;
        if (!items_of(e->op(first), n, b) || !items_of(e->op(first + 1), n, c)) return false;
        for (std::size_t i = 0; i < n; i++)
          a.push_back(e->nat == IF_n ? make_val_exp(IF_n, {e->op(0), b[i], c[i]})
                                     : make_val_exp(ARROW_n, {b[i], c[i]}));
        break;
      }
      default:
        return false;
    }
    if (a.size() != n) return false;
    into.insert(into.end(), a.begin(), a.end());
    return true;
  }

  // One equation per left where the right-hand side has as many values (a
  // tuple, as a call of a node with several outputs gives, or operators
  // over tuples), else a tuple equation.
  void add_equation(std::vector<sym> lefts, val_exp* rhs, int line) {
    if (lefts.size() > 1) {
      std::vector<val_exp*> values;
      if (items_of(rhs, lefts.size(), values)) {
        for (std::size_t i = 0; i < lefts.size(); i++) add_equation({lefts[i]}, values[i], line);
        return;
      }
    }
    body_item item;
    item.lefts = std::move(lefts);
    item.exp = rhs;
    item.line = line;
    out.body.push_back(std::move(item));
  }

  // A node called for as many results as it has outputs.
  void check_results(const equation& eq) {
    const val_exp* rhs = eq.rhs;
    if (rhs->nat != CALL_n) return;
    auto found = p.opers.find(rhs->name());
    if (found == p.opers.end() || found->second.kind != NodeOper) return;
    const node_info& callee = found->second.node;
    if (eq.lefts.size() == callee.outputs.size()) return;
    fail("call of node " + callee.name.str() + " (line " + line_of(rhs->name(), rhs->at()) +
         "): " + counted(eq.lefts.size(), "result") + ", " +
         counted(callee.outputs.size(), "output") + " expected");
  }

  void expand_body(const node_info& node, scope& s) {
    machine_at_name = node.name;
    machine_at = node.at;
    for (const val_exp* a : node.asserts) {
      body_item item;
      item.kind = body_item::Assert;
      item.exp = rewrite(a, s);
      item.line = first_line(a);
      body_item where;
      where.kind = body_item::Comment;
      where.text = "assertion " + std::to_string(++assertions) + ": line " +
                   (item.line ? std::to_string(item.line) : "?") + ", node " + node.name.str() +
                   s.called_at;
      out.body.push_back(std::move(where));
      out.body.push_back(std::move(item));
    }
    for (const equation& eq : node.equations) {
      std::vector<sym> lefts;
      for (const left& l : eq.lefts) {
        if (l.kind != LeftId) fail("structures and arrays are not taken by the simulator");
        const sym* renamed = s.names.find(l.id);
        if (!renamed) fail("undeclared flow " + l.id.str() + " in node " + node.name.str());
        lefts.push_back(*renamed);
      }
      check_results(eq);
      const left& first = eq.lefts[0];
      machine_at_name = first.id;
      machine_at = first.at;
      add_equation(std::move(lefts), rewrite(eq.rhs, s), file.lexeme_of(first.id, first.at).line);
    }
  }

  // The line of the first name met in e, 0 when it has none.
  int first_line(const val_exp* e) const {
    std::vector<const val_exp*> todo{e};
    while (!todo.empty()) {
      const val_exp* x = todo.back();
      todo.pop_back();
      if (has_name(x->nat) && x->at() != no_place) return file.lexeme_of(x->name(), x->at()).line;
      for (std::size_t i = x->nops; i-- > 0;) todo.push_back(x->op(i));
    }
    return 0;
  }

  // ---- Properties ----------------------------------------------------------------------

  // Each property of the root as a bool flow of the result: a name of the
  // root stays itself, an expression is the local _prop_K (K its rank
  // among the properties). Each gets a comment that names it, its text and
  // its line, after the root's own lines.
  void add_properties(const node_info& root, scope& s) {
    int rank = 0;
    for (const pragma& pr : root.pragmas) {
      std::string text;
      if (!Kind2Orthel::property_text(pr.text.str(), text)) continue;
      rank++;
      pragma_line = file.lexeme_of(pr.text, pr.at).line;
      val_exp* e = Xec::exp_of_string(text);
      const sym* named = e->nat == IDENT_n ? s.names.find(e->name()) : nullptr;
      sym flow;
      if (named) {
        flow = *named;
      } else {
        flow = fresh("_prop_" + std::to_string(rank));
        out.node.locals.push_back({flow, type_exp{BoolType, {}}, std::nullopt});
      }
      body_item comment;
      comment.kind = body_item::Comment;
      comment.text = flow.str() + ": PROPERTY " + trimmed(text) + " (line " +
                     std::to_string(pragma_line) + ")";
      out.body.push_back(std::move(comment));
      if (!named) add_equation({flow}, rewrite(e, s), pragma_line);
      pragma_line = 0;
    }
  }

  static std::string trimmed(const std::string& text) {
    std::size_t from = text.find_first_not_of(" \t");
    if (from == std::string::npos) return "";
    return text.substr(from, text.find_last_not_of(" \t") + 1 - from);
  }

  static std::string counted(std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  }

  // The root: its own names, made safe, on the base clock.
  void expand_root(const node_info& root) {
    has_small_types = XecLexer::current_dialect() == XecLexer::dialect::Kind2;
    for (const def_item& item : p.items) {
      if (item.kind != TypeItem || p.types.at(item.name).kind != EnumType) continue;
      if (!has_small_types) fail("enumerate types not implemented");
      const type_info& t = p.types.at(item.name);
      for (std::size_t i = 0; i < t.enums.size(); i++) enum_ranks[t.enums[i]] = static_cast<int>(i);
    }
    if (root.imported) refuse_imported(root);
    scope s;
    s.node = &root;
    s.en = &env_of(root);
    out.node.name = safe(root.name);
    auto own = [&](const typed_clocked_ident& v) {
      typed_clocked_ident d = v;
      d.name = safe(v.name);
      d.type = expand_type(v.type, v.name, v.at);
      if (v.clock) d.clock = safe(*v.clock);
      s.names[v.name] = d.name;
      return d;
    };
    for (const input& in : root.inputs) out.node.inputs.push_back({VarInput, own(in.id)});
    for (const typed_clocked_ident& v : root.outputs) out.node.outputs.push_back(own(v));
    for (const typed_clocked_ident& v : root.locals) out.node.locals.push_back(own(v));
    active.push_back(root.name);
    expand_body(root, s);
    add_properties(root, s);
    active.pop_back();
  }

  // The declarations used, each kind in source order.
  void order_declarations() {
    std::vector<type_info> types;
    std::vector<const_info> consts;
    std::vector<func_info> funcs;
    for (const def_item& item : p.items) {
      if (item.kind == TypeItem && used_types.contains(item.name)) {
        type_info t;
        t.name = safe(item.name);
        types.push_back(t);
      }
      if (item.kind == ConstItem && used_consts.contains(item.name))
        for (const const_info& c : out.consts)
          if (c.name == safe(item.name)) consts.push_back(c);
      if (item.kind == OperItem && used_funcs.contains(item.name))
        for (const func_info& fn : out.funcs)
          if (fn.name == safe(item.name)) funcs.push_back(fn);
    }
    out.types = std::move(types);
    out.consts = std::move(consts);
    out.funcs = std::move(funcs);
  }
};

// ---- Size of the expansion -------------------------------------------------------------

// The node calls of an expression, in order.
void node_calls(const pack& p, const val_exp* e, std::vector<const node_info*>& into) {
  if (e->nat == CALL_n) {
    auto found = p.opers.find(e->name());
    if (found != p.opers.end() && found->second.kind == NodeOper)
      into.push_back(&found->second.node);
  }
  for (const val_exp* a : e->ops()) node_calls(p, a, into);
}

// How many instances expanding `root` makes of each node: a node called k
// times in a node made m times is made k * m times. Counts stop growing at
// a bound far above the limit. A recursive call leaves the counts empty:
// the expansion reports it.
struct instance_count {
  static constexpr long cap = long{1} << 50;
  const pack& p;
  sym_map<std::vector<const node_info*>> calls;  // of each node reached
  std::vector<const node_info*> order;           // callers before callees
  sym_map<int> state;                            // 1 being visited, 2 done
  bool recursive = false;

  explicit instance_count(const pack& pk) : p(pk) {}

  void visit(const node_info& n) {
    int& st = state[n.name];
    if (st == 2) return;
    if (st == 1) {
      recursive = true;
      return;
    }
    st = 1;
    std::vector<const node_info*>& c = calls[n.name];
    for (const val_exp* a : n.asserts) node_calls(p, a, c);
    for (const equation& eq : n.equations) node_calls(p, eq.rhs, c);
    std::vector<const node_info*> callees = c;
    for (const node_info* callee : callees) {
      visit(*callee);
      if (recursive) return;
    }
    state[n.name] = 2;
    order.push_back(&n);
  }

  void check(const node_info& root) {
    visit(root);
    if (recursive) return;
    std::reverse(order.begin(), order.end());
    sym_map<long> made;
    made[root.name] = 1;
    long total = 0;
    for (const node_info* n : order) {
      long m = made[n->name];
      for (const node_info* callee : calls[n->name]) {
        long& k = made[callee->name];
        k = std::min(cap, k + m);
        total = std::min(cap, total + m);
      }
    }
    if (total <= max_instances) return;
    const node_info* most = nullptr;
    for (const node_info* n : order)
      if (n != &root && (!most || made[n->name] > made[most->name])) most = n;
    fail("-inline would create more than " + std::to_string(max_instances) +
         " node instances (node " + most->name.str() + " alone " +
         (made[most->name] >= cap ? "more than " + std::to_string(cap)
                                  : std::to_string(made[most->name])) +
         ")");
  }
};

// The names of the nodes of a file, in source order, as "a, b, c".
std::string node_names(const std::vector<sym>& nodes) {
  std::string text;
  for (sym n : nodes) text += (text.empty() ? "" : ", ") + n.str();
  return text;
}

std::vector<sym> declared_nodes(const pack& p) {
  std::vector<sym> nodes;
  for (const def_item& item : p.items) {
    if (item.kind != OperItem) continue;
    auto found = p.opers.find(item.name);
    if (found != p.opers.end() && found->second.kind == NodeOper) nodes.push_back(item.name);
  }
  return nodes;
}

// A pragma "MAIN", alone or followed by other text ("MAIN;").
bool is_main_pragma(const std::string& text) {
  if (text.compare(0, 4, "MAIN") != 0) return false;
  if (text.size() == 4) return true;
  char c = text[4];
  return !(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
}

// ---- Printing ----------------------------------------------------------------------------

void put(const std::string& s) { std::fputs(s.c_str(), stdout); }

void put_var(const typed_clocked_ident& v) {
  const XecTyping::env& en = XecTyping::empty_env();
  if (v.clock) put("(");
  put(v.name.str() + " : ");
  XecDump::dump_type_exp(en, v.type);
  if (v.clock) put(") when " + v.clock->str());
}

void put_vars(const std::vector<typed_clocked_ident>& vs) {
  for (std::size_t i = 0; i < vs.size(); i++) {
    put(i ? ";\n   " : "   ");
    put_var(vs[i]);
  }
}

void put_item(const body_item& item) {
  const XecTyping::env& en = XecTyping::empty_env();
  switch (item.kind) {
    case body_item::Comment: put("   -- " + item.text + "\n"); return;
    case body_item::Assert:
      put("   assert ");
      XecDump::dump_val_exp(en, item.exp);
      put(";\n");
      return;
    case body_item::Equation: break;
  }
  put("   ");
  if (item.lefts.size() > 1) put("(");
  for (std::size_t i = 0; i < item.lefts.size(); i++) put((i ? ", " : "") + item.lefts[i].str());
  if (item.lefts.size() > 1) put(")");
  put(" = ");
  XecDump::dump_val_exp(en, item.exp);
  put(";\n");
}

void print(const expanded& x) {
  const XecTyping::env& en = XecTyping::empty_env();
  for (const type_info& t : x.types) XecDump::dump_type_def(en, t);
  for (const const_info& c : x.consts) XecDump::dump_const_def(en, c);
  for (const func_info& f : x.funcs) XecDump::dump_func_def(en, f);
  put("node " + x.node.name.str() + " (\n");
  for (std::size_t i = 0; i < x.node.inputs.size(); i++) {
    put(i ? ";\n   " : "   ");
    put_var(x.node.inputs[i].id);
  }
  put("\n) returns (\n");
  put_vars(x.node.outputs);
  put("\n);\n");
  if (!x.node.locals.empty()) {
    put("var\n");
    put_vars(x.node.locals);
    put(";\n");
  }
  put("let\n");
  for (const body_item& item : x.body) put_item(item);
  put("tel\n");
  // The source line of each line of the body, in order (0 for a comment),
  // for the messages of the loader.
  put("-- lines:");
  for (const body_item& item : x.body) put(" " + std::to_string(item.line));
  put("\n");
}

// The replacement flags off while the simulator's text is printed.
struct plain_operators {
  bool saved[3] = {XecDump::usrint, XecDump::usrreal, XecDump::usrbool};
  plain_operators() { XecDump::usrint = XecDump::usrreal = XecDump::usrbool = false; }
  ~plain_operators() {
    XecDump::usrint = saved[0];
    XecDump::usrreal = saved[1];
    XecDump::usrbool = saved[2];
  }
};

}  // namespace

ident main_node(const XecParser::parsed_file& file) {
  const pack& p = file.pack;
  std::vector<sym> nodes = declared_nodes(p), mains;
  for (sym n : nodes) {
    const node_info& node = p.opers.at(n).node;
    for (const pragma& pr : node.pragmas)
      if (is_main_pragma(pr.text.str())) {
        mains.push_back(n);
        break;
      }
  }
  if (mains.size() == 1) return mains[0];
  if (mains.size() > 1) fail("several nodes hold --%MAIN: " + node_names(mains));
  if (nodes.size() == 1) return nodes[0];
  if (nodes.empty()) fail("no node to expand: the file declares no node");
  fail("no node to expand: the file declares " + node_names(nodes) + " and none holds --%MAIN");
}

expanded expand(const XecParser::parsed_file& file, ident name) {
  const pack& p = file.pack;
  auto found = p.opers.find(name);
  if (found == p.opers.end()) {
    std::vector<sym> nodes = declared_nodes(p);
    fail("undeclared node " + name.str() + " (the file declares " +
         (nodes.empty() ? std::string("no node") : node_names(nodes)) + ")");
  }
  if (found->second.kind != NodeOper) fail(name.str() + " is not a node");
  XecTyping::get_env(p);
  instance_count(p).check(found->second.node);
  inliner in(file);
  in.expand_root(found->second.node);
  in.order_declarations();
  return std::move(in.out);
}

void inline_node_in_file(const XecParser::parsed_file& file, ident name) {
  expanded x = expand(file, name.str() == "-" ? main_node(file) : name);
  InlineCheck::check_types(x);
  plain_operators plain;
  print(x);
}

}  // namespace Inline
