// Program: the one reset of the process-wide state. Each module owns its
// own state and offers the part of the reset that clears it; this is the
// only caller of those parts.
#include "Program.h"

#include "Cleanup.h"
#include "Lexeme.h"
#include "MainArg.h"
#include "SimpFunc.h"
#include "XecAst.h"
#include "XecDump.h"
#include "XecLexer.h"
#include "XecTyping.h"

namespace Program {

void reset() {
  MainArg::reset();
  XecDump::usrint = XecDump::usrreal = XecDump::usrbool = false;
  XecDump::to_stdout();
  Cleanup::set_cleanall(false);
  XecLexer::set_dialect(XecLexer::dialect::Ec);
  Lexeme::new_input();
  // The remembered types and numbers are keyed by node: drop them first.
  XecTyping::release_types();
  SimpFunc::forget_ids();
  XecAst::release_tree();
}

}  // namespace Program
