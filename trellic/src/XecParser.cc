// XecParser: the tree-building side of the grammar in XecParser.y. The
// grammar actions stay one line long and call these functions, which build
// nodes, register token texts in the lexeme store and record declarations.
#include "XecParser.h"

#include "Errors.h"

namespace XecParser::build {

using namespace XecAst;

namespace {

template <class T>
std::unique_ptr<T> own(T* p) {
  return std::unique_ptr<T>(p);
}

// Fails with the redeclaration error at `name` when `table` already holds it.
template <class Table>
bool fresh(context& ctx, const Table& table, const Lexeme::lexeme& name, const char* kind_word) {
  if (!table.count(name.str)) return true;
  ctx.error = std::make_exception_ptr(Errors::Compile_error(
      name, std::string("bad ") + kind_word + " declaration, ident already declared"));
  return false;
}

// Inserts a record under the name of `lex`, appends the declaration-order
// item and returns the record in its final place.
template <class Table, class Record>
Record& insert(context& ctx, Table& table, const Lexeme::lexeme& lex, Record record,
               item_kind item) {
  Record& placed = table.emplace(lex.str, std::move(record)).first->second;
  ctx.file.pack.items.push_back({item, lex.str});
  return placed;
}

// Registers each string of `texts` with the place of the matching lexeme.
void register_all(context& ctx, const std::vector<ident>& texts,
                  const std::vector<Lexeme::lexeme>& places) {
  for (std::size_t i = 0; i < texts.size(); i++) ctx.file.store.add(&texts[i], places[i]);
}

}  // namespace

// ---- Expressions -------------------------------------------------------------

val_exp* leaf(context& ctx, exp_nature nat, Lexeme::lexeme* token) {
  auto tok = own(token);
  val_exp* e = make_named_exp(nat, std::move(tok->str));
  ctx.file.store.add(&e->name, *tok);
  return e;
}

val_exp* named(context& ctx, exp_nature nat, Lexeme::lexeme* name, std::vector<val_exp*>* ops) {
  auto args = own(ops);
  val_exp* e = leaf(ctx, nat, name);
  if (args) e->ops = std::move(*args);
  return e;
}

val_exp* field(context& ctx, val_exp* of, Lexeme::lexeme* name) {
  val_exp* e = leaf(ctx, FIELD_n, name);
  e->ops = {of};
  return e;
}

val_exp* structure(context& ctx, Lexeme::lexeme* type, field_values* values) {
  auto vals = own(values);
  val_exp* e = leaf(ctx, STRUCT_n, type);
  if (vals) {
    e->fields = std::move(vals->names);
    e->ops = std::move(vals->values);
  }
  return e;
}

val_exp* parenthesised(std::vector<val_exp*>* list) {
  auto items = own(list);
  if (items->size() == 1) return items->front();
  return make_val_exp(TUPLE_n, std::move(*items));
}

// ---- Declarations ---------------------------------------------------------------

bool record_const(context& ctx, Lexeme::lexeme* name, type_exp* type, val_exp* value) {
  auto lex = own(name);
  auto ty = own(type);
  if (!fresh(ctx, ctx.file.pack.consts, *lex, "constant")) return false;
  const_info info{value ? DefConst : ExternConst, lex->str, std::nullopt, value};
  if (ty) info.type = std::move(*ty);
  ctx.file.store.add(&insert(ctx, ctx.file.pack.consts, *lex, std::move(info), ConstItem).name,
                     *lex);
  return true;
}

bool record_extern_types(context& ctx, std::vector<Lexeme::lexeme>* names) {
  auto list = own(names);
  for (const Lexeme::lexeme& lex : *list) {
    if (!fresh(ctx, ctx.file.pack.types, lex, "type")) return false;
    type_info& placed =
        insert(ctx, ctx.file.pack.types, lex, type_info{ExternType, lex.str, {}, {}, {}}, TypeItem);
    ctx.file.store.add(&placed.name, lex);
  }
  return true;
}

bool record_alias(context& ctx, Lexeme::lexeme* name, type_exp* type) {
  auto lex = own(name);
  auto ty = own(type);
  if (!fresh(ctx, ctx.file.pack.types, *lex, "type")) return false;
  type_info& placed = insert(ctx, ctx.file.pack.types, *lex,
                             type_info{AliasType, lex->str, std::move(*ty), {}, {}}, TypeItem);
  ctx.file.store.add(&placed.name, *lex);
  return true;
}

bool record_enum(context& ctx, Lexeme::lexeme* name, std::vector<Lexeme::lexeme>* names) {
  auto lex = own(name);
  auto list = own(names);
  if (!fresh(ctx, ctx.file.pack.types, *lex, "type")) return false;
  type_info info{EnumType, lex->str, {}, {}, {}};
  for (const Lexeme::lexeme& e : *list) info.enums.push_back(e.str);
  type_info& placed = insert(ctx, ctx.file.pack.types, *lex, std::move(info), TypeItem);
  ctx.file.store.add(&placed.name, *lex);
  register_all(ctx, placed.enums, *list);
  return true;
}

bool record_struct(context& ctx, Lexeme::lexeme* name, std::vector<field_decl>* fields) {
  auto lex = own(name);
  auto list = own(fields);
  type_info info{StructType, lex->str, {}, {}, {lex->str, {}, {}}};
  info.st.table.reserve(50);
  for (field_decl& f : *list) {
    if (!fresh(ctx, info.st.table, f.name, "field")) return false;
    info.st.fields.push_back(f.name.str);
    info.st.table.emplace(f.name.str, field_info{f.name.str, std::move(f.type), f.def});
  }
  if (!fresh(ctx, ctx.file.pack.types, *lex, "type")) return false;
  type_info& placed = insert(ctx, ctx.file.pack.types, *lex, std::move(info), TypeItem);
  ctx.file.store.add(&placed.name, *lex);
  std::vector<Lexeme::lexeme> places;
  for (const field_decl& f : *list) places.push_back(f.name);
  register_all(ctx, placed.st.fields, places);
  return true;
}

bool record_function(context& ctx, bool unsafe, Lexeme::lexeme* name,
                     std::vector<typed_ident>* inputs, std::vector<typed_ident>* outputs) {
  auto lex = own(name);
  auto ins = own(inputs);
  auto outs = own(outputs);
  if (!fresh(ctx, ctx.file.pack.opers, *lex, "operator")) return false;
  oper_info info;
  info.kind = FuncOper;
  info.func = func_info{unsafe, lex->str, std::move(*ins), std::move(*outs)};
  ctx.file.store.add(&insert(ctx, ctx.file.pack.opers, *lex, std::move(info), OperItem).func.name,
                     *lex);
  return true;
}

bool record_node(context& ctx, Lexeme::lexeme* name, std::vector<input>* inputs,
                 std::vector<typed_clocked_ident>* outputs,
                 std::vector<typed_clocked_ident>* locals, body* items) {
  auto lex = own(name);
  auto ins = own(inputs);
  auto outs = own(outputs);
  auto locs = own(locals);
  auto b = own(items);
  if (!fresh(ctx, ctx.file.pack.opers, *lex, "operator")) return false;
  oper_info info;
  info.kind = NodeOper;
  info.node = node_info{lex->str,
                        std::move(*ins),
                        std::move(*outs),
                        std::move(*locs),
                        std::move(b->asserts),
                        std::move(b->equations),
                        std::move(b->pragmas)};
  node_info& placed = insert(ctx, ctx.file.pack.opers, *lex, std::move(info), OperItem).node;
  ctx.file.store.add(&placed.name, *lex);
  register_all(ctx, placed.pragmas, b->pragma_places);
  return true;
}

// ---- Lists -------------------------------------------------------------------------

void add_typed_idents(std::vector<typed_ident>& to, typed_group* group) {
  auto g = own(group);
  for (Lexeme::lexeme& name : g->names) to.push_back({std::move(name.str), g->type});
}

void add_clocked(std::vector<typed_clocked_ident>& to, typed_group* group, Lexeme::lexeme* clock) {
  auto g = own(group);
  auto c = own(clock);
  std::optional<ident> clock_name;
  if (c) clock_name = std::move(c->str);
  for (Lexeme::lexeme& name : g->names) to.push_back({std::move(name.str), g->type, clock_name});
}

void add_inputs(std::vector<input>& to, input_kind kind, std::vector<typed_clocked_ident>* group) {
  auto g = own(group);
  for (typed_clocked_ident& id : *g) to.push_back({kind, std::move(id)});
}

body& current_body(context& ctx) {
  if (!ctx.pending_body) ctx.pending_body = std::make_unique<body>();
  return *ctx.pending_body;
}

void add_equation(context& ctx, std::vector<left>* lefts, val_exp* rhs) {
  auto ls = own(lefts);
  current_body(ctx).equations.push_back({std::move(*ls), rhs});
}

void add_pragma(context& ctx, Lexeme::lexeme* pragma) {
  auto p = own(pragma);
  body& b = current_body(ctx);
  b.pragmas.push_back(p->str);
  b.pragma_places.push_back(std::move(*p));
}

// ---- Left-hand sides and types --------------------------------------------------------

left* left_id(Lexeme::lexeme* name) {
  auto n = own(name);
  return new left{LeftId, std::move(n->str), nullptr, nullptr, {}};
}

left* left_field(left* base, Lexeme::lexeme* name) {
  auto n = own(name);
  return new left{LeftField, std::move(n->str), base, nullptr, {}};
}

left* left_index(left* base, val_exp* index) { return new left{LeftIndex, {}, base, index, {}}; }

left* left_slice(left* base, val_exp* from, val_exp* to, val_exp* step) {
  return new left{LeftSlice, {}, base, nullptr, {from, to, step}};
}

type_exp* type_id(Lexeme::lexeme* name) {
  auto n = own(name);
  return new type_exp{TypeId, std::move(n->str)};
}

type_exp* base_type(type_kind kind) { return new type_exp{kind, {}}; }

}  // namespace XecParser::build
