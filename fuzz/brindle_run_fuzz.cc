// Fuzz target: bytes -> brindle's whole loading path from memory -> steps.
//
// The input is an ec text, then optionally a NUL byte and the values of the
// inputs. The text is loaded with RPEcExe::load_text (reader, types and
// clocks, type check, normalisation, minimisation, interface, items; no
// file, no Tcl). A load failure is the LoadError the simulator turns into a
// Tcl error, and ends the input. A loaded program runs 20 steps under each
// run-time error policy in turn (dialog, abort, continue, error; its
// history reset between them), through StepPolicy as the object command
// drives it: before every step each bool, int and real input gets a value
// read from the bytes after the NUL (again from their start when they run
// out; a fixed sequence of edge values when there are none); after it the
// outputs, the failures and every declared local are read. The dialog
// policy's question is answered "abort step" or "continue step" by turns.
//
// The loader writes its diagnostics on the standard output and error as
// always; a campaign closes both (-close_fd_mask=3).
//
// A finding is a crash, a sanitizer report (leaks included: a program gives
// back all it loaded when it is deleted, and a failed load keeps nothing),
// an exception other than LoadError escaping a load, any exception escaping
// a step, or an exit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "programs/rpEcexe.h"
#include "programs/step_policy.h"

namespace {

constexpr int kSteps = 20;

// Values for the inputs when the bytes have none: edges of each type.
const int32_t kInts[] = {0, 1, -1, 2, 7, INT32_MAX, INT32_MIN, -7, 100, 3};
const double kReals[] = {0.0, 1.0, -0.0, -1.5, 1e308, -1e-310, 0.1, 3.0e38, 2.0, -7.0};

// The input values: the bytes after the NUL, read in a loop.
class Values {
 public:
  Values(const uint8_t* data, size_t size) : data(data), size(size) {}

  uint8_t byte() {
    if (size == 0) return static_cast<uint8_t>(fixed++);
    uint8_t b = data[pos++ % size];
    return b;
  }

  bool boolean() { return byte() & 1; }

  // A small value, an edge, or any 32 bits.
  int32_t integer() {
    uint8_t tag = byte();
    switch (tag % 4) {
      case 0: return static_cast<int32_t>(tag >> 2) - 32;
      case 1: return kInts[(tag >> 2) % (sizeof kInts / sizeof kInts[0])];
      default: {
        uint32_t u = 0;
        for (int k = 0; k < 4; k++) u = u << 8 | byte();
        return static_cast<int32_t>(u);
      }
    }
  }

  // A small value, an edge, or any 64 bits (NaNs and infinities included).
  double real() {
    uint8_t tag = byte();
    switch (tag % 4) {
      case 0: return (static_cast<int>(tag >> 2) - 32) / 4.0;
      case 1: return kReals[(tag >> 2) % (sizeof kReals / sizeof kReals[0])];
      default: {
        uint64_t u = 0;
        for (int k = 0; k < 8; k++) u = u << 8 | byte();
        double d;
        std::memcpy(&d, &u, sizeof d);
        return d;
      }
    }
  }

 private:
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  unsigned fixed = 0;
};

// Keeps a value alive so that reading it is not optimised away.
volatile uint64_t sink;

void read_value(const char* type, const void* loc) {
  if (!loc) return;
  if (!std::strcmp(type, "real")) {
    double d;
    std::memcpy(&d, loc, sizeof d);
    sink = sink + static_cast<uint64_t>(std::isnan(d));
  } else if (!std::strcmp(type, "int") || !std::strcmp(type, "bool")) {
    int32_t i;
    std::memcpy(&i, loc, sizeof i);
    sink = sink + static_cast<uint32_t>(i);
  }
}

void write_inputs(RPEcExe& p, Values& values) {
  for (int i = 0; i < p.nb_inputs(); i++) {
    const char* type = p.input_type(i);
    void* loc = p.input_loc(i);
    if (!std::strcmp(type, "bool")) {
      int32_t b = values.boolean();
      std::memcpy(loc, &b, sizeof b);
    } else if (!std::strcmp(type, "int")) {
      int32_t v = values.integer();
      std::memcpy(loc, &v, sizeof v);
    } else if (!std::strcmp(type, "real")) {
      double d = values.real();
      std::memcpy(loc, &d, sizeof d);
    }
  }
}

// What a script reads after a step: statuses and values, failures, locals.
void read_state(RPEcExe& p, const StepPolicy& steps) {
  for (int j = 0; j < p.nb_outputs(); j++) {
    sink = sink + static_cast<uint64_t>(p.output_status(j));
    read_value(p.output_type(j), p.output_loc(j));
  }
  for (int i = 0; i < p.nb_assertions(); i++)
    sink = sink + static_cast<uint64_t>(p.assert_status(i));
  for (const RunError& e : steps.errors())
    sink = sink + e.what.size() + e.name.size() + e.kind.size();
  sink = sink + steps.message().size();
  for (int k = 0; k < p.nb_declared_locals(); k++) {
    LocalState l = p.declared_local(k);
    if (l.status == RP_OK) read_value(l.type, l.loc);
  }
}

void run(RPEcExe& p, OnError policy, Values& values) {
  p.reset_history();
  StepPolicy steps(&p);
  steps.policy = policy;
  bool answer = false;
  steps.ask = [&answer](const char*, bool) { return answer = !answer; };
  for (int s = 0; s < kSteps; s++) {
    write_inputs(p, values);
    steps.step();
    read_state(p, steps);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  size_t text_size = nul ? static_cast<size_t>(nul - data) : size;
  std::unique_ptr<RPEcExe> p;
  try {
    p = RPEcExe::load_text(reinterpret_cast<const char*>(data), text_size);
  } catch (const LoadError&) {
    return 0;
  }
  const uint8_t* rest = nul ? nul + 1 : data + size;
  Values values(rest, static_cast<size_t>(data + size - rest));
  for (OnError policy : {ON_ERROR_DIALOG, ON_ERROR_ABORT, ON_ERROR_CONTINUE, ON_ERROR_ERROR})
    run(*p, policy, values);
  return 0;
}
