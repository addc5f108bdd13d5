# Drives the example DRO from Tcl: loads it, connects its variables and runs
# a few steps. With TESSARY_LIB set to the folder of pkgIndex.tcl it uses
# that build; otherwise the installed package:
#   TESSARY_LIB=build/lib tclsh examples/dro/counter_dro.tcl build/examples/counter_dro.so
if {[info exists env(TESSARY_LIB)]} {
    set auto_path [linsert $auto_path 0 $env(TESSARY_LIB)]
}
package require Tessary 2.0

set dro [file normalize [lindex $argv 0]]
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
