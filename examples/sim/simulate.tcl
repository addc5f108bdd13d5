# Loads examples/sim/counter.ec into the simulator library, connects its inputs and
# outputs to Tcl variables, runs a few steps with changing inputs and prints
# one line per step.  Run with TESSARY_LIB set to the folder of pkgIndex.tcl:
#   TESSARY_LIB=build/lib tclsh examples/sim/simulate.tcl
lappend auto_path $env(TESSARY_LIB)
package require Tessary 2.0

set here [file dirname [file normalize [info script]]]
ecload counter [file join $here counter.ec]

counter add_in reset bool
counter add_in incr int
counter add_out count int
counter add_out average real
counter add_out big bool

set inputs {{0 3} {0 4} {0 2} {1 5} {0 1} {0 7}}
puts [format "%-5s %-6s %-5s | %-6s %-8s %-4s" step reset incr count average big]
set n 0
foreach pair $inputs {
    lassign $pair reset incr
    counter step
    incr n
    puts [format "%-5d %-6s %-5s | %-6s %-8.3f %-4s" $n $reset $incr $count $average $big]
}
