// What the trellic fuzz targets share: the few entry points of trellic's
// core they call (parse a buffer, print a pack, reset the process state)
// and the failures that count as trellic's answer to a bad input. Every use
// of trellic's interfaces by the targets is here, so that a change of the
// core touches this file only.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Errors.h"
#include "Lexeme.h"
#include "Program.h"
#include "SimpFunc.h"
#include "XecAst.h"
#include "XecDump.h"
#include "XecLexer.h"
#include "XecParser.h"

// The parser hands some heap values (left-hand side chains) to the tree for
// good; trellic never frees its tree, so leak reports would only be noise.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace trellic_fuzz {

// The whole file in text, parsed from a fresh position state, in the
// given dialect (-kind2 or not).
inline XecParser::parsed_file parse(const std::string& text,
                                    XecLexer::dialect mode = XecLexer::dialect::Ec) {
  Lexeme::new_input();
  XecLexer::set_dialect(mode);
  XecLexer::lexer_state lexer(text);
  return XecParser::xecFile(lexer);
}

// Runs `use`; false when it raised one of the failures by which trellic
// reports a bad input (each ends the program with status 1 or 2 and its
// message). Anything else escapes: an uncaught exception is a finding.
template <class Use>
bool answers(Use use) {
  try {
    use();
    return true;
  } catch (const XecParser::Syntax_error&) {
  } catch (const Errors::Compile_error&) {
  } catch (const Errors::Global_error&) {
  } catch (const Errors::Internal_error&) {
  } catch (const Errors::Fatal&) {
  }
  return false;
}

// The text that `print` writes through the printer's sink, which goes to
// the standard output: the stream is swapped for a memory stream meanwhile.
template <class Print>
std::string printed(Print print) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* memory = open_memstream(&buffer, &size);
  FILE* saved = stdout;
  stdout = memory;
  XecDump::to_stdout();
  struct restore {
    FILE* saved;
    ~restore() {
      stdout = saved;
      XecDump::to_stdout();
    }
  };
  {
    restore back{saved};
    try {
      print();
    } catch (...) {
      std::fclose(memory);
      std::free(buffer);
      throw;
    }
  }
  std::fclose(memory);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// The nodes of a pack, in source order.
inline std::vector<const XecAst::node_info*> nodes(const XecAst::pack& p) {
  std::vector<const XecAst::node_info*> found;
  for (const XecAst::def_item& item : p.items) {
    if (item.kind != XecAst::OperItem) continue;
    auto it = p.opers.find(item.name);
    if (it != p.opers.end() && it->second.kind == XecAst::NodeOper)
      found.push_back(&it->second.node);
  }
  return found;
}

// Frees every tree made for one input and forgets what refers to it, so
// that the next input starts from the state of a fresh process.
inline void reset() { Program::reset(); }

// Stops the run with the texts that show a broken property.
[[noreturn]] inline void finding(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "%s\n--- first:\n%s\n--- second:\n%s\n", what, a.c_str(), b.c_str());
  std::abort();
}

}  // namespace trellic_fuzz
