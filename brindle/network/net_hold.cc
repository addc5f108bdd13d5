// The hold pass (see net_hold.h).
#include "network/net_hold.h"

#include <map>

namespace {

bool is_declared_type(Net* net, EcType* t) {
  return t != net->bool_type && t != net->int_type && t != net->real_type && !t->is_tuple;
}

// The list without the moved symbols; the moved ones appended to moved.
IntList* split_list(Net* net, IntList* list, std::vector<int>* moved) {
  IntList* kept = nullptr;
  for (IntList* l = list; l; l = l->next) {
    IdentInfo* info = net->get_ident_info(l->value);
    if (info && is_declared_type(net, info->type))
      moved->push_back(l->value);
    else
      append_list(kept, l->value);
  }
  return kept;
}

void renumber(Net* net, IntList* list) {
  int k = 0;
  for (IntList* l = list; l; l = l->next) net->get_ident_info(l->value)->position = k++;
}

// A symbol the program does not use yet, from a stem.
int fresh_symbol(Net* net, std::string name) {
  while (net->symbols->find("%s", name.c_str()) > 0) name += '_';
  return net->symbols->add("%s", name.c_str());
}

// The constant an input of type t holds: the first enumeration value, or a
// constant of t declared once per type (consts keeps them).
Exp* held_value(Net* net, EcType* t, std::map<EcType*, Exp*>* consts, std::string* text) {
  if (t->nb_values > 0) {
    // The reader numbers an enumeration's values from its last one.
    IdentInfo* first = t->values[t->nb_values - 1];
    *text = net->symbol(first->ident);
    return first->reference;
  }
  *text = "nil";
  Exp*& value = (*consts)[t];
  if (!value) {
    int sym = fresh_symbol(net, std::string("held_") + net->symbol(t->name));
    net->add_usr_const(sym, t, net->base_clock);
    value = net->get_ident_info(sym)->reference;
  }
  return value;
}

}  // namespace

std::vector<HeldPort> hold_declared_ports(Net* net) {
  std::vector<int> inputs, outputs;
  IntList* kept_inputs = split_list(net, net->inputs, &inputs);
  IntList* kept_outputs = split_list(net, net->outputs, &outputs);
  std::vector<HeldPort> held;
  std::map<EcType*, Exp*> consts;
  if (inputs.empty() && outputs.empty()) return held;
  net->inputs = kept_inputs;
  net->outputs = kept_outputs;
  net->nb_inputs -= static_cast<int>(inputs.size());
  net->nb_outputs -= static_cast<int>(outputs.size());
  renumber(net, net->inputs);
  renumber(net, net->outputs);
  for (int side = 0; side < 2; side++) {
    for (int sym : side == 0 ? inputs : outputs) {
      IdentInfo* info = net->get_ident_info(sym);
      HeldPort port{net->symbol(sym), net->symbol(info->type->name), "", side == 0};
      if (port.input) {
        Exp* value = held_value(net, info->type, &consts, &port.value);
        if (info->clock != net->base_clock) {
          value = new Exp(WHEN_n, value, net->get_ident_info(info->clock)->reference);
          value->type = info->type;
          value->clock = info->clock;
        }
        info->reference->nature = ECREF_n;
        info->definition = value;
      }
      info->mode = LOCAL_m;
      info->position = net->nb_locals++;
      append_list(net->locals, sym);
      held.push_back(port);
    }
  }
  net->fix_lists();
  return held;
}
