// XecParser: the tree-building side of the grammar in XecParser.y. The
// grammar actions stay one line long and call these functions, which build
// nodes, keep list items on the context's stacks and record declarations.
#include "XecParser.h"

#include "Errors.h"

namespace XecParser::build {

using namespace XecAst;

namespace {

// Items [from, top) of a stack.
template <class T>
std::span<const T> items(const std::vector<T>& stack, mark from) {
  // The span runs to the top of the stack, so a list can be read by its mark alone only while
  // nothing else has been pushed above it. It points into the vector and is valid until the next
  // push or cut on that stack.
  return {stack.data() + from, stack.size() - from};
}

// Gives back the index of the new item. The index returned for the first item of a list is the
// mark that later bounds the whole list for items and cut.
template <class T>
mark push(std::vector<T>& stack, T item) {
  stack.push_back(std::move(item));
  return static_cast<mark>(stack.size() - 1);
}

template <class T>
void cut(std::vector<T>& stack, mark from) {
  // The mark must not lie above the top: resize would then append default items instead of
  // dropping any.
  stack.resize(from);
}

type_exp to_type(type_ref t) { return type_exp{t.kind, sym::from_id(t.id)}; }

// Fails with the redeclaration error at `name` when `table` already holds it.
template <class Table>
bool fresh(context& ctx, const Table& table, token name, const char* kind_word) {
  // The error is stored rather than thrown, and the caller returns false; run rethrows it once the
  // parser has returned. The table is left as it was, so the first declaration stands.
  if (!table.count(name.name())) return true;
  ctx.error = std::make_exception_ptr(Errors::Compile_error(
      Lexeme::lines().locate(name.name().str(), name.at),
      std::string("bad ") + kind_word + " declaration, ident already declared"));
  return false;
}

// Inserts a record under its name and appends the declaration-order item.
template <class Table, class Record>
Record& insert(context& ctx, Table& table, token name, Record record, item_kind item) {
  // emplace keeps an existing record and would still let a second item be appended below, so
  // callers check the name with fresh first.
  Record& placed = table.emplace(name.name(), std::move(record)).first->second;
  ctx.file.pack.items.push_back({item, name.name()});
  return placed;
}

}  // namespace

// ---- Lists -------------------------------------------------------------------

mark push_exp(context& ctx, val_exp* e) { return push(ctx.exps, e); }
mark push_name(context& ctx, token name) { return push(ctx.names, name); }

mark push_field(context& ctx, token name, type_ref type, val_exp* def) {
  return push(ctx.fields, field_decl{name, type, def});
}

mark push_value(context& ctx, token name, val_exp* value) {
  return push(ctx.values, field_value{name.name(), value});
}

mark push_group(context& ctx, mark names, type_ref type) {
  return push(ctx.groups, typed_group{names, type});
}

// Expands one group, such as "a, b: int", into one parameter per name and returns the index of the
// first. The group's names run to the top of the name stack, so a group has to be expanded before
// further names are pushed.
mark push_params(context& ctx, mark group) {
  auto first = static_cast<mark>(ctx.params.size());
  const typed_group g = ctx.groups[group];
  for (token name : items(ctx.names, g.names))
    ctx.params.push_back({name.name(), to_type(g.type), name.at});
  cut(ctx.names, g.names);
  cut(ctx.groups, group);
  return first;
}

// Same expansion as push_params, onto the variable stack. The one clock applies to each name of
// the group, and a clock id of 0 means that none was written.
mark push_vars(context& ctx, mark group, uint32_t clock) {
  auto first = static_cast<mark>(ctx.vars.size());
  const typed_group g = ctx.groups[group];
  std::optional<ident> on;
  if (clock) on = sym::from_id(clock);
  for (token name : items(ctx.names, g.names))
    ctx.vars.push_back({name.name(), to_type(g.type), on, name.at});
  cut(ctx.names, g.names);
  cut(ctx.groups, group);
  return first;
}

// Moves variables over to the input stack, tagging each with the kind. Taking them off the
// variable stack matters because record_node later expects to find just outputs and locals there.
mark push_inputs(context& ctx, input_kind kind, mark vars) {
  auto first = static_cast<mark>(ctx.inputs.size());
  for (const typed_clocked_ident& v : items(ctx.vars, vars)) ctx.inputs.push_back({kind, v});
  cut(ctx.vars, vars);
  return first;
}

// ---- Expressions -------------------------------------------------------------

val_exp* leaf(exp_nature nat, token t) { return make_named_exp(nat, t.name(), {}, t.at); }

// The operands are passed as a view of the expression stack, so the node has to be built before
// the cut.
val_exp* call(context& ctx, token name, mark ops) {
  val_exp* e = make_named_exp(CALL_n, name.name(), items(ctx.exps, ops), name.at);
  cut(ctx.exps, ops);
  return e;
}

val_exp* call0(token name) { return make_named_exp(CALL_n, name.name(), {}, name.at); }

val_exp* diese(context& ctx, mark ops) {
  val_exp* e = make_val_exp(DIESE_n, items(ctx.exps, ops));
  cut(ctx.exps, ops);
  return e;
}

// A single expression in parentheses is returned as it is, with no node of its own: "(a)" gives a,
// while "(a, b)" gives a TUPLE_n with two operands. An empty list also gives a TUPLE_n.
val_exp* parenthesised(context& ctx, mark ops) {
  val_exp* e =
      ctx.exps.size() - ops == 1 ? ctx.exps[ops] : make_val_exp(TUPLE_n, items(ctx.exps, ops));
  cut(ctx.exps, ops);
  return e;
}

// Splits the name and value pairs into two parallel vectors, where position i of one belongs to
// position i of the other.
val_exp* structure(context& ctx, token type, mark values) {
  std::vector<ident> names;
  std::vector<val_exp*> exps;
  for (const field_value& v : items(ctx.values, values)) {
    names.push_back(v.name);
    exps.push_back(v.value);
  }
  cut(ctx.values, values);
  return make_struct_exp(type.name(), names, exps, type.at);
}

val_exp* empty_structure(token type) { return make_struct_exp(type.name(), {}, {}, type.at); }

// The operand span covers the local parameter itself, so it is valid only during this call.
val_exp* field(val_exp* of, token name) {
  return make_named_exp(FIELD_n, name.name(), exp_span(&of, 1), name.at);
}

// ---- Declarations ---------------------------------------------------------------

bool record_const(context& ctx, token name, const type_ref* type, val_exp* value) {
  if (!fresh(ctx, ctx.file.pack.consts, name, "constant")) return false;
  // A null value marks an external constant. The type stays empty when none is written, and the
  // typing pass then takes it from the value.
  const_info info{value ? DefConst : ExternConst, name.name(), std::nullopt, value, name.at};
  if (type) info.type = to_type(*type);
  insert(ctx, ctx.file.pack.consts, name, std::move(info), ConstItem);
  return true;
}

// Each name is checked and inserted before the next one, so a name repeated within the same list
// is caught at its second occurrence. The names ahead of it are already recorded by then.
bool record_extern_types(context& ctx, mark names) {
  for (token name : items(ctx.names, names)) {
    if (!fresh(ctx, ctx.file.pack.types, name, "type")) return false;
    type_info info;
    info.name = name.name();
    info.at = name.at;
    insert(ctx, ctx.file.pack.types, name, std::move(info), TypeItem);
  }
  cut(ctx.names, names);
  return true;
}

bool record_alias(context& ctx, token name, type_ref type) {
  if (!fresh(ctx, ctx.file.pack.types, name, "type")) return false;
  type_info info;
  info.kind = AliasType;
  info.name = name.name();
  info.alias = to_type(type);
  info.at = name.at;
  insert(ctx, ctx.file.pack.types, name, std::move(info), TypeItem);
  return true;
}

bool record_enum(context& ctx, token name, mark names) {
  if (!fresh(ctx, ctx.file.pack.types, name, "type")) return false;
  type_info info;
  info.kind = EnumType;
  info.name = name.name();
  info.at = name.at;
  // The constants are not checked for clashes here. They become flows when an environment is
  // built, and declare_flow raises the error for a name used twice.
  for (token e : items(ctx.names, names)) {
    info.enums.push_back(e.name());
    info.enum_at.push_back(e.at);
  }
  cut(ctx.names, names);
  insert(ctx, ctx.file.pack.types, name, std::move(info), TypeItem);
  return true;
}

// The fields are checked before the type name, so a repeated field is reported ahead of a
// redeclared type. The vector of names keeps the source order and the table serves lookup by name.
bool record_struct(context& ctx, token name, mark fields) {
  type_info info;
  info.kind = StructType;
  info.name = info.st.name = name.name();
  info.at = name.at;
  info.st.table.reserve(50);
  for (const field_decl& f : items(ctx.fields, fields)) {
    if (!fresh(ctx, info.st.table, f.name, "field")) return false;
    info.st.fields.push_back(f.name.name());
    info.st.table.emplace(f.name.name(),
                          field_info{f.name.name(), to_type(f.type), f.def, f.name.at});
  }
  cut(ctx.fields, fields);
  if (!fresh(ctx, ctx.file.pack.types, name, "type")) return false;
  insert(ctx, ctx.file.pack.types, name, std::move(info), TypeItem);
  return true;
}

bool record_function(context& ctx, bool unsafe, token name, mark inputs, mark outputs,
                     bool imported) {
  // Functions and nodes share one table, so a function cannot take the name of a node, nor the
  // reverse.
  if (!fresh(ctx, ctx.file.pack.opers, name, "operator")) return false;
  oper_info info;
  info.kind = FuncOper;
  info.func.unsafe = unsafe;
  info.func.imported = imported;
  info.func.name = name.name();
  info.func.at = name.at;
  // Both lists lie on the parameter stack, the inputs in [inputs, outputs) and the outputs from
  // there to the top. With marks 0 and 2 and three parameters, the first two are inputs and the
  // third is the output.
  auto ins = items(ctx.params, inputs);
  info.func.inputs.assign(ins.begin(), ins.begin() + (outputs - inputs));
  auto outs = items(ctx.params, outputs);
  info.func.outputs.assign(outs.begin(), outs.end());
  cut(ctx.params, inputs);
  insert(ctx, ctx.file.pack.opers, name, std::move(info), OperItem);
  return true;
}

// A node's name, inputs and the outputs in [outputs, end) of the variable
// stack; the inputs are taken off their stack.
static oper_info node_header(context& ctx, token name, mark inputs, mark outputs, mark end) {
  oper_info info;
  info.kind = NodeOper;
  node_info& n = info.node;
  n.name = name.name();
  n.at = name.at;
  // The outputs are copied but stay on the variable stack, because they may have locals above
  // them; each caller removes them in its own way.
  auto ins = items(ctx.inputs, inputs);
  n.inputs.assign(ins.begin(), ins.end());
  auto outs = items(ctx.vars, outputs);
  n.outputs.assign(outs.begin(), outs.begin() + (end - outputs));
  cut(ctx.inputs, inputs);
  return info;
}

// Takes ownership of the body, which is therefore freed on the duplicate-name return too. The mark
// `locals` is also the end of the outputs: with outputs at 0, locals at 2 and five variables, the
// first two are outputs and the other three locals.
bool record_node(context& ctx, token name, mark inputs, mark outputs, mark locals, body* items_) {
  std::unique_ptr<body> b(items_);
  if (!fresh(ctx, ctx.file.pack.opers, name, "operator")) return false;
  oper_info info = node_header(ctx, name, inputs, outputs, locals);
  node_info& n = info.node;
  // The locals are the top of the variable stack, which holds nothing else
  // once the outputs are taken off (nodes do not nest): they move as a whole.
  ctx.vars.erase(ctx.vars.begin(), ctx.vars.begin() + locals);
  n.locals = std::move(ctx.vars);
  // The next node starts from an empty variable stack, which the whole-stack move above relies on.
  ctx.vars = {};
  n.asserts = std::move(b->asserts);
  n.equations = std::move(b->equations);
  n.pragmas = std::move(b->pragmas);
  insert(ctx, ctx.file.pack.opers, name, std::move(info), OperItem);
  return true;
}

// Turns a function with a body into a node: its parameters become unclocked inputs and outputs,
// and record_node does the rest, including the check for a duplicate name.
bool record_function_node(context& ctx, token name, mark inputs, mark outputs, mark locals,
                          body* items_) {
  std::unique_ptr<body> b(items_);
  // Taken before the loop pushes anything, so that it marks the first converted input.
  const auto in_mark = static_cast<mark>(ctx.inputs.size());
  for (const typed_ident& p : items(ctx.params, inputs).first(outputs - inputs))
    ctx.inputs.push_back({VarInput, {p.name, p.type, std::nullopt, p.at}});
  // The outputs go under the locals, which the variable stack holds from `locals` on.
  std::vector<typed_clocked_ident> outs;
  for (const typed_ident& p : items(ctx.params, outputs))
    outs.push_back({p.name, p.type, std::nullopt, p.at});
  cut(ctx.params, inputs);
  // Inserting at `locals` shifts the locals up by the number of outputs. With locals at 0, two
  // outputs and three locals, the outputs end up at 0 and 1 and the locals start at 2, which is
  // the layout record_node expects.
  ctx.vars.insert(ctx.vars.begin() + locals, outs.begin(), outs.end());
  return record_node(ctx, name, in_mark, locals, static_cast<mark>(locals + outs.size()),
                     b.release());
}

bool record_imported_node(context& ctx, token name, mark inputs, mark outputs) {
  if (!fresh(ctx, ctx.file.pack.opers, name, "operator")) return false;
  // There are no locals here, so the outputs reach to the top of the variable stack.
  oper_info info = node_header(ctx, name, inputs, outputs, static_cast<mark>(ctx.vars.size()));
  info.node.imported = true;
  cut(ctx.vars, outputs);
  insert(ctx, ctx.file.pack.opers, name, std::move(info), OperItem);
  return true;
}

// ---- Node bodies -------------------------------------------------------------------

body& current_body(context& ctx) {
  if (!ctx.pending_body) ctx.pending_body = std::make_unique<body>();
  return *ctx.pending_body;
}

void add_equation(context& ctx, mark lefts, val_exp* rhs) {
  current_body(ctx).equations.push_back({make_lefts(items(ctx.lefts, lefts)), rhs});
  cut(ctx.lefts, lefts);
}

void add_pragma(context& ctx, token p) { current_body(ctx).pragmas.push_back({p.name(), p.at}); }

// ---- Left-hand sides and types --------------------------------------------------------

mark left_id(context& ctx, token name) {
  // Starts a left-hand side as a plain name. Suffixes then rewrite this same stack entry in place,
  // so the stack holds one entry per left-hand side, however long it is.
  return push(ctx.lefts, left{LeftId, name.name(), name.at, nullptr, nullptr});
}

mark left_field(context& ctx, mark item, token name) {
  left& l = ctx.lefts[item];
  // The right side is built in full before the assignment, so the base holds the old item. For
  // "x.f[i]" the entry is first x, then field f with base x, then an index with base x.f.
  l = left{LeftField, name.name(), name.at, make_left_base(l), nullptr};
  return item;
}

mark left_index(context& ctx, mark item, val_exp* index) {
  left& l = ctx.lefts[item];
  l = left{LeftIndex, {}, no_place, make_left_base(l), make_left_exps({index})};
  return item;
}

mark left_slice(context& ctx, mark item, val_exp* from, val_exp* to, val_exp* step) {
  left& l = ctx.lefts[item];
  l = left{LeftSlice, {}, no_place, make_left_base(l), make_left_exps({from, to, step})};
  return item;
}

type_ref type_id(token name) { return {TypeId, name.text}; }

// Built-in types have no name, so the id is 0; only type_id fills it in.
type_ref base_type(type_kind kind) { return {kind, 0}; }

}  // namespace XecParser::build

namespace XecParser {

// Runs the parser of the current dialect over the whole file or one
// expression; raises what stopped it.
static void run(build::context& ctx, bool whole_file) {
  // The stored error is looked at before the status, so a precise message such as a redeclaration
  // wins over the general syntax error.
  int status = XecLexer::current_dialect() == XecLexer::dialect::Kind2
                   ? kind2_grammar::parse(ctx, whole_file)
                   : ec_grammar::parse(ctx, whole_file);
  if (ctx.error) std::rethrow_exception(ctx.error);
  if (status == 2) throw Errors::Global_error("input nested too deeply to be parsed");
  if (status != 0) throw Syntax_error();
}

parsed_file xecFile(XecLexer::lexer_state& tokens) {
  Lexeme::new_input();
  build::context ctx(tokens);
  ctx.file.pack.consts.reserve(50);
  ctx.file.pack.types.reserve(50);
  ctx.file.pack.opers.reserve(50);
  run(ctx, true);
  // Taken only after a successful run, since fresh still needs the line table to locate names
  // while parsing goes on.
  ctx.file.lines = Lexeme::take_lines();
  // The file is a member of a local object, which a return would copy without the explicit move.
  return std::move(ctx.file);
}

// Unlike xecFile, this neither starts a new input nor takes the line table, so a single expression
// can be parsed without touching them here.
XecAst::val_exp* xecExpEntry(XecLexer::lexer_state& tokens) {
  build::context ctx(tokens);
  run(ctx, false);
  return ctx.expression;
}

}  // namespace XecParser
