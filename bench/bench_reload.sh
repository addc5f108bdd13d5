#!/usr/bin/env bash
# Resident size of one interpreter that loads and deletes the same
# 8,000-equation program again and again (ecload, one step, rename to {}):
# a program that gives back all its memory keeps the size flat after the
# first loads.  Usage: bench/bench_reload.sh <build folder> [loads]
set -eu
. "$(dirname "$0")/lib.sh"
bench_cpu
build=$(cd "${1:-build}" && pwd)
loads=${2:-1000}
here=$(cd "$(dirname "$0")" && pwd)
work=${BENCH_WORK:-${TMPDIR:-/tmp}/bench_reload}
mkdir -p "$work"

# The program: the one place that names the generator.
program=$work/wide8000.ec
genec=$here/genec.py
[ -f "$program" ] || python3 "$genec" --dialect brindle --shape wide -n 8000 -o "$program"

cat >"$work/reload.tcl" <<'TCL'
lassign $argv lib program loads
lappend auto_path $lib
package require Tessary 2.0
proc rss_kib {} {
    set f [open /proc/self/status]
    set status [read $f]
    close $f
    regexp {VmRSS:\s+(\d+)} $status -> kib
    return $kib
}
proc cycle {} {
    ecload p $::program
    p connect in_
    foreach v [info globals in_*] {
        if {[string match in_b* $v]} {set ::$v 1} elseif {[string match in_r* $v]} {set ::$v 0.5} else {set ::$v 2}
    }
    p on_error continue
    p step
    rename p {}
}
cycle
set first [rss_kib]
set marks {}
for {set i 2} {$i <= $loads} {incr i} {
    cycle
    if {$i in [list 10 100 $loads] || $i % 250 == 0} {lappend marks $i [rss_kib]}
}
puts "after load 1: [format %.1f [expr {$first / 1024.0}]] MiB"
foreach {i kib} $marks {
    puts "after load $i: [format %.1f [expr {$kib / 1024.0}]] MiB"
}
# The allocator keeps some freed memory for reuse over the first loads; what
# counts is that the size stops growing.
set tenth [lindex $marks 1]
set last [lindex $marks end]
puts [format "growth from load 10 to load %d: %.1f MiB (%.1f KiB per load); ratio %.2f" \
    $loads [expr {($last - $tenth) / 1024.0}] [expr {double($last - $tenth) / ($loads - 10)}] \
    [expr {double($last) / $tenth}]]
TCL

echo "== $loads loads and deletes of $(basename "$program") in one tclsh"
tclsh "$work/reload.tcl" "$build/lib" "$program" "$loads"
