// Helpers shared by the network-model tests: the throwing fatal handler and
// a network read from ec text.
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
