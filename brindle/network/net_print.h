// Printers of a network as ec text.
//
// Free functions over a network they only read: expressions (by name, or
// expanded into their defining form), function declarations, a whole
// network as ec (or its ancestor's syntax), and the diagnostic views of a
// normalised network.  Without a stream they write to standard output,
// 80 columns wide.
#pragma once

#include "network/net.h"

class NormNet;
class PtyStream;

// e by name, else its defining form; a node met again below itself prints
// "WARNING : RECURSION " in place of looping.
void print_exp(PtyStream* s, const Net& net, const Exp* e);
void print_exp(const Net& net, const Exp* e);
// The defining form of e, its operands by name where they have one.
void print_exp_def(PtyStream* s, const Net& net, const Exp* e);
void print_exp_def(const Net& net, const Exp* e);

// "\nfunction f (a : t...)\nreturns (r : t...);"
void print_func_decl(PtyStream* s, const Net& net, int f);

// The whole network as ec text, and in the older syntax (";" after the
// types, plain constants and locals, "tel" without a dot).
void print_ec(const Net& net);
void print_lus(const Net& net);

// The normalised outputs, locals and assertions, and the classes of
// bisimilar created nodes, one line each.
void print_norm(const NormNet& net);
void print_classes(const NormNet& net);
