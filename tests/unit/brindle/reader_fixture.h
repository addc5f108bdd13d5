// Helpers shared by the network-model tests: the throwing fatal handler, a
// network with three inputs, and a network read from ec text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "network/ec.h"
#include "network/net.h"
#include "support/errors.h"

namespace brindle_test {

// Installs the throwing handler for the life of a test.
struct ThrowingFatal {
  FatalHandler previous = set_fatal_handler(fatal_throw);
  ~ThrowingFatal() { set_fatal_handler(previous); }
};

// The text a fatal error of f hands to the handler, or "<no fatal error>".
template <typename F>
std::string fatal_text(F f) {
  ThrowingFatal guard;
  try {
    f();
  } catch (const FatalError& e) {
    return e.what();
  }
  return "<no fatal error>";
}

// Writes text to a fresh temporary file and returns its path.
inline std::string temp_file(const std::string& text) {
  char path[] = "/tmp/brindle_ecXXXXXX";
  int fd = mkstemp(path);
  FILE* f = fdopen(fd, "w");
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  return path;
}

// A fresh network with the inputs a and b (int) and c (bool) on the base clock.
struct ThreeInputs : testing::Test {
  SymbolTable table;
  Net net;
  Exp* a;
  Exp* b;
  Exp* c;

  ThreeInputs() {
    net.NetInit(&table);
    net.add_input(table.add("a"), net.int_type, net.base_clock);
    net.add_input(table.add("b"), net.int_type, net.base_clock);
    net.add_input(table.add("c"), net.bool_type, net.base_clock);
    a = net.get_ident_info(table.find("a"))->reference;
    b = net.get_ident_info(table.find("b"))->reference;
    c = net.get_ident_info(table.find("c"))->reference;
  }
};

// The start of a node that declares two functions and flows of each type;
// the tests add equations and "tel".
inline const char* const HEADER =
    "function f (x : int; y : int) returns (z : int);\n"
    "unsafe function g (x : int) returns (y : int; z : bool);\n"
    "node N (a, b, y : int; c, d : bool; (k : int) when c) returns (x : int; o : bool);\n"
    "var r : real; p, q : bool;\n"
    "let\n";

// A network and its symbol table, filled from ec text. A fatal error of the
// reader is caught and kept in `fatal`; what the reader wrote on standard
// output is kept in `out`. Without `checked`, the type check is off: the
// reader's tests build ill-typed expressions on purpose.
struct ReadNet {
  SymbolTable table;
  Net net;
  int status = -1;
  std::string out;
  std::string fatal;

  explicit ReadNet(const std::string& text, bool checked = false) {
    ThrowingFatal guard;
    set_type_check(checked);
    net.NetInit(&table);
    std::string path = temp_file(text);
    testing::internal::CaptureStdout();
    try {
      status = EcParse(&net, &table, path.c_str());
    } catch (const FatalError& e) {
      fatal = e.what();
    }
    out = testing::internal::GetCapturedStdout();
    set_type_check(true);
    remove(path.c_str());
  }
  int sym(const char* name) { return table.find("%s", name); }
  IdentInfo* info(const char* name) { return net.get_ident_info(sym(name)); }
  Exp* def(const char* name) { return info(name)->definition; }
};

}  // namespace brindle_test
