# The chronogram's signal list (see tessary-sim.tcl): the order of the
# signals, those hidden, whether they are grouped (inputs, outputs, locals,
# properties) and which numbers are drawn as curves. It is kept by name in
# PROGRAM.layout beside the program, a Tcl dict
#   order {name ...} hidden {name ...} grouped 0|1 curves {name ...}
# read when the program opens and written by File > Save layout; a scenario
# never holds it. On a reload the signals that remain keep their place, new
# ones are appended and removed ones dropped.
namespace eval ::tessary_sim::layout {
    variable order {}     ;# every signal's name, in the order shown
    variable hidden {}    ;# names not shown
    variable grouped 1    ;# rows grouped by kind of signal
    variable curves {}    ;# numbers drawn as curves
    variable properties {} ;# flows the program's --%PROPERTY pragmas name
    variable groups {inputs Inputs outputs Outputs properties Properties locals Locals}
}

# A property: a bool local named _prop_<k> (a property written as an
# expression, expanded by trellic -inline), or a flow that a --%PROPERTY
# pragma names.
proc ::tessary_sim::layout::is_property {name} {
    variable properties
    expr {[string match _prop_* $name] || $name in $properties}
}

proc ::tessary_sim::layout::is_curve {name} {
    variable curves
    expr {$name in $curves}
}

# The layout for the signals of a program just opened or reloaded: names
# is {name group ...} in the program's order; a layout file, when there is
# one, gives the order and the rest; else locals but properties start hidden.
proc ::tessary_sim::layout::adopt {names {keep 0}} {
    variable order
    variable hidden
    variable curves
    if {!$keep} {
        set order {}
        set hidden {}
        set curves {}
        dict for {name group} $names {
            if {$group eq "locals"} {lappend hidden $name}
        }
    }
    set present [dict keys $names]
    set order [concat [lmap n $order {expr {$n in $present ? $n : [continue]}}] \
                   [lmap n $present {expr {$n in $order ? [continue] : $n}}]]
    set hidden [lmap n $hidden {expr {$n in $present ? $n : [continue]}}]
    set curves [lmap n $curves {expr {$n in $present ? $n : [continue]}}]
}

proc ::tessary_sim::layout::file_of {path} {
    return [file rootname $path].layout
}

# Reads path's layout file if there is one: the names it gives first, in
# its order. A file that is not a dict of the fields above is ignored,
# with a note.
proc ::tessary_sim::layout::read {path names} {
    variable order
    variable hidden
    variable grouped
    variable curves
    set file [file_of $path]
    if {![file readable $file]} return
    if {[catch {
        set f [open [file normalize $file] r]
        set d [::read $f]
        close $f
        foreach key {order hidden grouped curves} {
            if {![dict exists $d $key]} {error "no $key"}
        }
        if {![string is boolean -strict [dict get $d grouped]]} {error "grouped is not a boolean"}
    } message]} {
        ::tessary_sim::say "[file tail $file] ignored: $message" error
        return
    }
    set order [dict get $d order]
    set hidden [dict get $d hidden]
    set grouped [expr {[dict get $d grouped] ? 1 : 0}]
    set curves [dict get $d curves]
    adopt $names 1
}

proc ::tessary_sim::layout::write {path} {
    variable order
    variable hidden
    variable grouped
    variable curves
    set file [file_of $path]
    set f [open [file normalize $file] w]
    puts $f [list order $order hidden $hidden grouped $grouped curves $curves]
    close $f
    return $file
}

# The rows of the chronogram: names, in order, with group headers when
# grouped; group_of gives each name's group.
proc ::tessary_sim::layout::rows {group_of} {
    variable order
    variable hidden
    variable grouped
    variable groups
    set shown [lmap n $order {expr {$n in $hidden ? [continue] : $n}}]
    if {!$grouped} {return $shown}
    set rows {}
    foreach {group title} $groups {
        set members [lmap n $shown {expr {[dict get $group_of $n] eq $group ? $n : [continue]}}]
        if {[llength $members]} {lappend rows "group:$title" {*}$members}
    }
    return $rows
}

# Moves name by places in the order (among all signals, hidden or not);
# "top" and "bottom" move it to an end.
proc ::tessary_sim::layout::move {name by} {
    variable order
    set i [lsearch -exact $order $name]
    if {$i < 0} return
    set order [lreplace $order $i $i]
    switch -- $by {
        top {set j 0}
        bottom {set j [llength $order]}
        default {set j [expr {max(0, min($i + $by, [llength $order]))}]}
    }
    set order [linsert $order $j $name]
}

# The order moved one place within the rows shown: the neighbour shown is
# passed over, whatever hidden signals lie between.
proc ::tessary_sim::layout::move_shown {name by} {
    variable order
    variable hidden
    set shown [lmap n $order {expr {$n in $hidden ? [continue] : $n}}]
    set i [lsearch -exact $shown $name]
    set other [lindex $shown [expr {$i + $by}]]
    if {$i < 0 || $other eq ""} return
    set a [lsearch -exact $order $name]
    set b [lsearch -exact $order $other]
    lset order $a $other
    lset order $b $name
}

# Moves name to the place of other (a row dragged onto another).
proc ::tessary_sim::layout::place {name other} {
    variable order
    set i [lsearch -exact $order $name]
    set j [lsearch -exact $order $other]
    if {$i < 0 || $j < 0} return
    set order [linsert [lreplace $order $i $i] $j $name]
}

proc ::tessary_sim::layout::set_hidden {name hide} {
    variable hidden
    set hidden [lsearch -all -inline -exact -not $hidden $name]
    if {$hide} {lappend hidden $name}
}

proc ::tessary_sim::layout::toggle_curve {name} {
    variable curves
    if {$name in $curves} {
        set curves [lsearch -all -inline -exact -not $curves $name]
    } else {
        lappend curves $name
    }
}

# The menu of a row of the chronogram, at the pointer.
proc ::tessary_sim::layout::row_menu {id X Y} {
    set name [::tessary_sim::hist::label $id]
    set m .chrono_row_menu
    destroy $m
    menu $m -tearoff 0
    $m add command -label "Move up" -command [list ::tessary_sim::layout::edit move_shown $name -1]
    $m add command -label "Move down" -command [list ::tessary_sim::layout::edit move_shown $name 1]
    $m add command -label "Move to top" -command [list ::tessary_sim::layout::edit move $name top]
    $m add command -label "Move to bottom" -command [list ::tessary_sim::layout::edit move $name bottom]
    $m add command -label "Hide $name" -command [list ::tessary_sim::layout::edit set_hidden $name 1]
    if {[::tessary_sim::hist::kind $id] ne "bool"} {
        $m add command -label [expr {[is_curve $name] ? "Draw as cells" : "Draw as a curve"}] \
            -command [list ::tessary_sim::layout::edit toggle_curve $name]
    }
    tk_popup $m $X $Y
}

# Applies a change of the layout and redraws.
proc ::tessary_sim::layout::edit {args} {
    {*}$args
    ::tessary_sim::chart_signals
}
