// Fuzz target: bytes -> the scenario and reference reader (ScenarioReader,
// what `tessary::scenario open` and the scripts' -scenario and -reference
// read with).
//
// The first byte chooses the ports of the program the file is read
// against, as an ec program's interface gives them: inputs, outputs and
// locals of each type; inputs only; no inputs at all. The rest is the
// file. It is read as a scenario with each way of treating missing inputs
// (an error, kept, drawn) and as a reference, every row to the end; a row
// that breaks the rules is the reader's error (ScenarioError), and the rows
// after it are read on. Each of the six readings is from memory but one,
// which goes through a file, so the refilling of the read buffer runs too.
//
// A finding is a crash, a sanitizer report, an exception other than
// ScenarioError, or a row that breaks the reader's own promises: a value
// not in its canonical text (it must read back to itself), a port of the
// wrong side (a scenario sets inputs only, a reference reads outputs and
// locals only), a step that is not digits.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/scenario.h"

namespace {

const std::vector<ScenarioPort> kPorts[] = {
    {{"a", SCENARIO_INPUT, SCENARIO_BOOL},
     {"n", SCENARIO_INPUT, SCENARIO_INT},
     {"x", SCENARIO_INPUT, SCENARIO_REAL},
     {"y", SCENARIO_OUTPUT, SCENARIO_INT},
     {"ok", SCENARIO_OUTPUT, SCENARIO_BOOL},
     {"r", SCENARIO_OUTPUT, SCENARIO_REAL},
     {"count", SCENARIO_LOCAL, SCENARIO_INT},
     {"seen", SCENARIO_LOCAL, SCENARIO_BOOL}},
    {{"reset", SCENARIO_INPUT, SCENARIO_BOOL}, {"n", SCENARIO_INPUT, SCENARIO_INT}},
    {{"y", SCENARIO_OUTPUT, SCENARIO_REAL}, {"ok", SCENARIO_OUTPUT, SCENARIO_BOOL}},
};

[[noreturn]] void finding(const std::string& what, const ScenarioRow& row) {
  std::fprintf(stderr, "%s (line %d)\n", what.c_str(), row.line);
  std::abort();
}

// The reader's promises about one row.
void check(const std::vector<ScenarioPort>& ports, bool reference, const ScenarioRow& row) {
  if (row.step.find_first_not_of("0123456789") != std::string::npos)
    finding("#step '" + row.step + "' is not digits", row);
  for (const auto& [p, text] : row.values) {
    if (p < 0 || static_cast<size_t>(p) >= ports.size()) finding("port index out of range", row);
    const ScenarioPort& port = ports[p];
    if ((port.side == SCENARIO_INPUT) == reference) finding("port " + port.name + " of the wrong side", row);
    if (reference && (text.empty() || text == "nil" || text == "divbyzero")) continue;
    std::string again;
    if (!scenario_value(text, port.type, reference, again) || again != text)
      finding("value '" + text + "' of " + port.name + " is not canonical", row);
  }
}

// A file holding the input, made once per process.
std::string file_of(const std::string& text) {
  static std::string path;
  if (path.empty()) {
    char name[] = "/tmp/scenario_fuzz_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) std::abort();
    close(fd);
    path = name;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return path;
}

void read_all(const std::string& text, const std::vector<ScenarioPort>& ports, bool reference,
              ScenarioMissing missing, bool through_file) {
  std::unique_ptr<ScenarioReader> reader;
  try {
    if (through_file)
      reader.reset(new ScenarioReader(file_of(text), "p", ports, reference, missing));
    else
      reader.reset(new ScenarioReader("fuzz.csv", text, "p", ports, reference, missing));
  } catch (const ScenarioError&) {
    return;
  }
  ScenarioRow row;
  // Every row ends a line, and a faulty one is passed over: the number of
  // lines bounds the reads.
  for (size_t reads = 0; reads <= text.size() + 1; reads++) {
    try {
      if (!reader->next(row)) return;
    } catch (const ScenarioError&) {
      continue;
    }
    check(ports, reference, row);
  }
  finding("the reader did not reach the end of the file", row);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::vector<ScenarioPort>& ports = kPorts[data[0] % (sizeof kPorts / sizeof kPorts[0])];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  read_all(text, ports, false, MISSING_ERROR, false);
  read_all(text, ports, false, MISSING_KEEP, true);
  read_all(text, ports, false, MISSING_RANDOM, false);
  for (ScenarioMissing missing : {MISSING_ERROR, MISSING_KEEP, MISSING_RANDOM})
    read_all(text, ports, true, missing, false);
  return 0;
}
