# Steps the ten-input DRO from Tcl: every step writes the ten input
# variables, runs the object's step and reads the ten outputs.
# usage: tclsh dro_tcl.tcl <lib folder> <file.so> <steps> [nostep]; prints
# steps per second. With "nostep" the loop does everything but the step: the
# cost of the Tcl loop itself.
lassign $argv libdir dro steps nostep
set step_command [expr {$nostep eq "" ? {ten step} : {}}]
lappend auto_path $libdir
package require Tessary 2.0
droload ten $dro
for {set i 0} {$i < 10} {incr i} {
    ten add_in in$i int
    set in$i 0
}
for {set i 0} {$i < 10} {incr i} { ten add_out out$i int }
ten step
proc run {steps} {
    global in0 in1 in2 in3 in4 in5 in6 in7 in8 in9
    global out0 out1 out2 out3 out4 out5 out6 out7 out8 out9 step_command
    set sum 0
    for {set s 0} {$s < $steps} {incr s} {
        set in0 $s; set in1 $s; set in2 $s; set in3 $s; set in4 $s
        set in5 $s; set in6 $s; set in7 $s; set in8 $s; set in9 $s
        {*}$step_command
        incr sum [expr {$out0 + $out1 + $out2 + $out3 + $out4 + $out5 + $out6 + $out7 + $out8 + $out9}]
    }
    return $sum
}
run 1000
set start [clock microseconds]
run $steps
set elapsed [expr {([clock microseconds] - $start) / 1e6}]
puts [format %.0f [expr {$steps / $elapsed}]]
