// Stack: how far the recursive passes may still go down the work thread's
// stack. The passes over expressions recurse once per level of nesting;
// each recursive function calls Stack::check() on entry, which fails with
// Stack::Exhausted once less than a safety margin is left, so that a deep
// input is refused with a message instead of overflowing the stack. The
// driver turns Exhausted into the global error that names the input's depth
// (Stack::refusal).
//
// A thread that never called set_room is not checked (tests, fuzz targets).
#pragma once

#include <cstddef>
#include <exception>
#include <string>

namespace XecAst {
struct pack;
}

namespace Stack {

// Thrown by check() when the stack is nearly used up.
struct Exhausted : std::exception {
  const char* what() const noexcept override { return "stack exhausted"; }
};

// The lowest frame address a check lets pass on this thread, or null.
extern thread_local const char* floor;

// The calling thread has `size` bytes of stack below `top` (an address in
// the caller's frame); the checks keep a margin out of it.
void set_room(const void* top, std::size_t size);

[[noreturn]] void exhausted();

inline void check() {
  if (static_cast<const char*>(__builtin_frame_address(0)) < floor) exhausted();
}

// The message of a pass stopped by Exhausted on the program `p`: "expression
// nested <depth> deep: more than this run's stack allows", with the depth
// of the deepest expression of p.
std::string refusal(const XecAst::pack& p);

}  // namespace Stack
