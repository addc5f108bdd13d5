# Runs ec programs in brindle on given inputs and writes their output traces.
#
#   tclsh drive.tcl LIBDIR JOBS
#
# JOBS is a file of lines "EC INPUTS TRACE". INPUTS holds a first line with
# the input names, then one line of values per step, in the order of those
# names. TRACE gets, for each step, the step number and the value of every
# output in the order of the program's outputs (ints and bools in decimal,
# reals as the 16 hexadecimal digits of their bits), then one word
# "!<message>" per run-time error dialog the step opened; the first line of
# TRACE holds the output names. Each program is loaded with ecload and its
# variables are connected by position, after the interface's names.
lassign $argv libdir jobs
lappend auto_path $libdir
package require Tessary 2.0

namespace eval drive {
    variable errors {}
}

# The simulator's run-time error dialog: the message is kept and the step
# goes on.
proc tk_dialog {w title text args} {
    lappend drive::errors [string map {" " _} $text]
    return 1
}

proc drive::bits {x} {
    binary scan [binary format Q $x] H16 hex
    return $hex
}

proc drive::run {ec inputs trace} {
    variable errors
    ecload prog $ec
    set in [open $inputs]
    set names [gets $in]
    set columns {}
    for {set i 0} {$i < [prog nb_ins]} {incr i} {
        prog add_in ::drive::in$i [prog in_type $i]
        lappend columns [lsearch -exact $names [prog in_name $i]]
    }
    set outs {}
    set types {}
    for {set j 0} {$j < [prog nb_outs]} {incr j} {
        prog add_out ::drive::out$j [prog out_type $j]
        lappend outs [prog out_name $j]
        lappend types [prog out_type $j]
    }
    set out [open $trace w]
    puts $out $outs
    set step 0
    while {[gets $in line] >= 0} {
        set i 0
        foreach k $columns {
            set ::drive::in$i [lindex $line $k]
            incr i
        }
        set errors {}
        prog step
        set row [incr step]
        set j 0
        foreach t $types {
            set v [set ::drive::out$j]
            # (no expr here: it would read hexadecimal digits such as
            # 400e000000000000 as a number)
            if {$t eq "real"} {set v [bits $v]}
            lappend row $v
            incr j
        }
        foreach e $errors {lappend row !$e}
        puts $out $row
    }
    close $in
    close $out
    rename prog {}
}

set f [open $jobs]
while {[gets $f job] >= 0} {
    drive::run {*}$job
}
close $f
