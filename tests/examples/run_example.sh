#!/usr/bin/env bash
# Runs one shipped example with the tool that reads it, from the build tree.
# usage: run_example.sh <build> <example file>
#   examples/trellic/*.ec  trellic prints it, plainly and after each
#                          transformation that applies; every output reads back
#   examples/sim/*.ec      ecload loads it, every input and output is connected
#                          with its own type and the program steps without error
#   examples/inline/*.ec   tessary-run -node expands its last node with trellic
#                          -inline and runs 50 steps of seeded random inputs
#                          without a run-time error or a false assertion
#   examples/*/*.tcl       tclsh runs the script (a script of examples/dro/ gets
#                          the DRO build/examples/<name>.so); its output must be
#                          tests/examples/<folder>_<name>.out
# Under the sanitizer build, TCLSH_PRELOAD names the runtimes tclsh needs.
set -eu
build=$(cd "$1" && pwd) example=$2
here=$(cd "$(dirname "$0")" && pwd)
folder=$(basename "$(dirname "$example")")
name=$(basename "$example")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $example: $*"; exit 1; }
tclsh_run() { LD_PRELOAD="${TCLSH_PRELOAD:-}" TESSARY_LIB="$build/lib" tclsh "$@"; }
trellic=$build/bin/trellic

# trellic <options...>: runs trellic on the example and checks its output reads back.
trellic_reads_back() {
  "$trellic" "$@" "$example" >"$work/out.ec" 2>"$work/err" || fail "trellic $*: $(cat "$work/err")"
  [ -s "$work/out.ec" ] || fail "trellic $* printed nothing"
  "$trellic" -tparse "$work/out.ec" 2>"$work/err" || fail "output of trellic $* does not read back"
}

case $folder/$name in
  trellic/*.ec)
    "$trellic" -tparse "$example" || fail "trellic -tparse"
    trellic_reads_back
    trellic_reads_back -simp
    trellic_reads_back -clean
    for node in $(sed -n 's/^node \([A-Za-z_][A-Za-z0-9_]*\).*/\1/p' "$example"); do
      trellic_reads_back -flat "$node"
    done
    if grep -q -- '--%PROPERTY' "$example"; then
      trellic_reads_back -k2l example_ok
      grep -q "node example_ok" "$work/out.ec" || fail "-k2l made no verification node"
    fi
    ;;
  inline/*.ec)
    root=$(sed -n 's/^node \([A-Za-z_][A-Za-z0-9_]*\).*/\1/p' "$example" | tail -1)
    out=$(LD_PRELOAD="${TCLSH_PRELOAD:-}" "$build/bin/tessary-run" "$example" -node "$root" \
          -random 50 -seed 1 2>"$work/err") || fail "tessary-run -node $root: $out $(cat "$work/err")"
    [ "$out" = "steps 50 errors 0 differences 0" ] || fail "unexpected output: $out"
    ;;
  sim/*.ec)
    program=$example
    cat >"$work/run.tcl" <<'TCL'
set auto_path [linsert $auto_path 0 $env(TESSARY_LIB)]
package require Tessary 2.0
ecload program [lindex $argv 0]
set values {bool {0 1 1 0} int {3 2 0 7} real {1.5 0.25 4.0 0.0}}
for {set i 0} {$i < [program nb_ins]} {incr i} {
    program add_in in$i [program in_type $i]
}
for {set j 0} {$j < [program nb_outs]} {incr j} {
    program add_out out$j [program out_type $j]
}
for {set step 0} {$step < 4} {incr step} {
    for {set i 0} {$i < [program nb_ins]} {incr i} {
        set in$i [lindex [dict get $values [program in_type $i]] $step]
    }
    program step
}
puts "[program name]: 4 steps"
TCL
    # Without Tk a run-time error cannot open its dialog: the step takes the
    # first answer, "abort step", and fails the script.
    out=$(tclsh_run "$work/run.tcl" "$program" 2>&1) || fail "$out"
    [[ $out == *": 4 steps" ]] || fail "unexpected output: $out"
    ;;
  */*.tcl)
    args=()
    [ "$folder" = dro ] && args=("$build/examples/$(basename "$name" .tcl).so")
    tclsh_run "$example" "${args[@]}" >"$work/out" 2>&1 || fail "$(cat "$work/out")"
    expected=$here/${folder}_$(basename "$name" .tcl).out
    [ -f "$expected" ] || fail "no expected output $expected"
    diff -u "$expected" "$work/out" || fail "output differs from $expected"
    ;;
  *) fail "no runner for this kind of example" ;;
esac
echo "ran $folder/$name"
