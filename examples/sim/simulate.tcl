# Loads examples/sim/accumulate.ec into the simulator, connects its inputs and
# outputs to Tcl variables, runs a few steps with changing inputs and prints
# one line per step. With TESSARY_LIB set to the folder of pkgIndex.tcl it
# uses that build; otherwise the installed package:
#   TESSARY_LIB=build/lib tclsh examples/sim/simulate.tcl
if {[info exists env(TESSARY_LIB)]} {
    set auto_path [linsert $auto_path 0 $env(TESSARY_LIB)]
}
package require Tessary 2.0

set here [file dirname [file normalize [info script]]]
ecload acc [file join $here accumulate.ec]

acc add_in reset bool
acc add_in incr int
acc add_out count int
acc add_out average real
acc add_out big bool

set inputs {{0 3} {0 4} {0 2} {1 5} {0 1} {0 7}}
puts [format "%-5s %-6s %-5s | %-6s %-8s %-4s" step reset incr count average big]
set n 0
foreach pair $inputs {
    lassign $pair reset incr
    acc step
    incr n
    puts [format "%-5d %-6s %-5s | %-6s %-8.3f %-4s" $n $reset $incr $count $average $big]
}
