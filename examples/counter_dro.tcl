# Drives the example DRO from Tcl: loads it, connects its variables and runs
# a few steps.
#   tclsh examples/counter_dro.tcl build/lib build/examples/counter_dro.so
lassign $argv libdir dro
lappend auto_path $libdir
package require Tessary 2.0

droload counter $dro
puts "[counter name]: [counter nb_ins] inputs, [counter nb_outs] outputs"
counter add_in tick bool
counter add_in reset bool
counter add_out count int
counter add_out rate real

set reset 0
foreach tick {1 0 1 1 0} {
    counter step
    puts "tick=$tick count=$count rate=$rate"
}
