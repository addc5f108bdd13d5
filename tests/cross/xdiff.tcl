# Runs several versions of one ec program side by side in brindle, on the
# same inputs, and writes what each version's outputs are at every step.
#
#   tclsh xdiff.tcl LIBDIR JOBS ?K?
#
# JOBS is a file of lines "INPUTS TRACE EC..." : INPUTS holds a first line
# with the input names, then one line of values per step in the order of
# those names; each EC is one version of the program ("-" for a version
# that could not be written). Every version is loaded with ecload under the
# policy `continue` (a nil output does not stop the run) and connected by
# name (`connect`) to variables of its own. At each step every version's
# inputs get the values of their names (an input the row does not name, such
# as the one -cleanall puts in a node left without inputs, gets 0), then
# every version steps.
#
# TRACE gets one line per version and step:
#     K STEP name=status:value ...
# with the outputs in name order, status as `statuses` gives it and a value
# only for a valid output (bool and int in decimal, real as the 16
# hexadecimal digits of its bits, NaN for a not-a-number, whose bits Tcl
# does not give back), or
#     K STEP !message
# when the step fails (a clock that takes on nil); with K, the version
# numbered K (from 0) also gets, after each step,
#     K STEP locals name=status:value ...
# with every declared local as `locals` gives it; and before the steps,
# for a version that does not load,
#     K load !message
lassign $argv libdir jobs with_locals
lappend auto_path $libdir
package require Tessary 2.0

namespace eval xdiff {
    variable serial 0
}

proc xdiff::value {type v} {
    if {$type ne "real"} {return $v}
    if {[catch {binary format Q $v} bits]} {return NaN}
    binary scan $bits H16 hex
    return $hex
}

proc xdiff::run {inputs trace versions} {
    variable serial
    set out [open $trace w]
    set progs {}
    set k 0
    foreach ec $versions {
        set prefix xd[incr serial]_
        set prog ::xdiff::p$serial
        if {$ec eq "-"} {
            puts $out "$k load !not_written"
        } elseif {[catch {ecload $prog $ec} msg]} {
            puts $out "$k load ![string map {" " _ "\n" _} $::errorCode]"
        } else {
            $prog on_error continue
            $prog connect $prefix
            set ins {}
            for {set i 0} {$i < [$prog nb_ins]} {incr i} {
                lappend ins [$prog in_name $i]
            }
            set outs {}
            for {set j 0} {$j < [$prog nb_outs]} {incr j} {
                lappend outs [list [$prog out_name $j] [$prog out_type $j]]
            }
            lappend progs [list $k $prog $prefix $ins [lsort -index 0 $outs]]
        }
        incr k
    }
    set in [open $inputs]
    set names [gets $in]
    set step 0
    while {[gets $in line] >= 0} {
        incr step
        set row [dict create]
        foreach n $names v $line {dict set row $n $v}
        foreach p $progs {
            lassign $p k prog prefix ins outs
            foreach n $ins {
                set ::$prefix$n [expr {[dict exists $row $n] ? [dict get $row $n] : 0}]
            }
            if {[catch {$prog step} msg]} {
                puts $out "$k $step ![string map {" " _ "\n" _} $msg]"
                continue
            }
            set statuses [$prog statuses]
            set words [list $k $step]
            foreach o $outs {
                lassign $o n type
                set s [dict get $statuses $n]
                # (no expr: it would read the hexadecimal digits of a
                # real, such as 400e000000000000, as a number)
                set v ""
                if {$s eq "valid"} {set v [value $type [set ::$prefix$n]]}
                lappend words $n=$s:$v
            }
            puts $out [join $words]
            if {$k eq $::with_locals} {
                set words [list $k $step locals]
                dict for {n l} [$prog locals] {
                    set v ""
                    if {[dict get $l status] eq "valid"} {
                        set v [value [dict get $l type] [dict get $l value]]
                    }
                    lappend words $n=[dict get $l status]:$v
                }
                puts $out [join $words]
            }
        }
    }
    close $in
    close $out
    foreach p $progs {
        lassign $p k prog prefix
        rename $prog {}
        foreach v [info globals $prefix*] {unset ::$v}
    }
}

set f [open $jobs]
while {[gets $f job] >= 0} {
    xdiff::run [lindex $job 0] [lindex $job 1] [lrange $job 2 end]
}
close $f
