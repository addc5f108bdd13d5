// ProcessState: the one reset of the process-wide state (see
// process_state.h).  Each module owns its state and offers its part of the
// reset; this is the only caller of those parts.
#include "programs/process_state.h"

#include "engine/eval_items.h"
#include "network/ec.h"
#include "network/net.h"
#include "support/errors.h"

namespace ProcessState {

void reset() {
  reset_errors();
  reset_keys();
  set_type_check(true);
  release_walk_stack();
}

}  // namespace ProcessState
