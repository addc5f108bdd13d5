#!/usr/bin/env tclsh
# tessary-run: runs an ec program or a DRO without a window, from a CSV
# scenario or from random inputs, records its trace, compares it with a
# reference trace, and tells by its exit status whether all went well
# (manual page: tessary-run(1)).
#
#   tessary-run PROGRAM.ec|PROGRAM.so ?-node NAME? (-inputs scenario.csv ?-steps N? | -random N ?-seed S?)
#       ?-csv out.csv? ?-vcd out.vcd? ?-locals? ?-on-error stop|continue?
#       ?-expect reference.csv ?-tolerance EPS??
#       ?-assume? ?-range NAME=LO..HI ...? ?-draw random|program? ?-properties?
#
# Exit status: 0 when no step had a run-time error or a false assertion and
# the trace matched the reference; 1 otherwise (a line per finding on the
# standard output); 2 for a usage or load error (the message on the
# standard error).

# The package, beside this script in the build tree or installed.
set bin [file dirname [file normalize [info script]]]
foreach dir [list [file join $bin .. lib] [file join $bin .. lib tcltk tessary2.0]] {
    if {[file exists [file join $dir pkgIndex.tcl]]} {
        set auto_path [linsert $auto_path 0 [file normalize $dir]]
        break
    }
}
unset bin dir
package require Tessary 2.0
package require cmdline
package require csv

namespace eval run {
    variable usage "usage: tessary-run PROGRAM.ec|PROGRAM.so ?-node NAME?\
(-inputs scenario.csv ?-steps N? | -random N ?-seed S?) ?-csv out.csv? ?-vcd out.vcd?\
?-locals? ?-on-error stop|continue? ?-expect reference.csv ?-tolerance EPS??\
?-assume? ?-range NAME=LO..HI? ?-draw random|program? ?-properties?"
    variable options {node.arg inputs.arg steps.arg random.arg seed.arg csv.arg vcd.arg locals
        on-error.arg expect.arg tolerance.arg help assume range.arg draw.arg properties}
    # The options given, the object, its ports ({name type} pairs), and the
    # run so far.
    variable opt
    variable obj ::run::program
    variable inputs {}
    variable outputs {}
    variable number 0      ;# the object's step number
    variable steps 0       ;# steps committed
    variable errors 0      ;# findings
    variable stopped 0     ;# stopped by a finding under -on-error stop
    variable temporary {}  ;# a trace file of our own, removed at the end
    variable properties {} ;# the property flows observed (-properties)
    namespace eval port {} ;# the connected variables
}

# --- Ending --------------------------------------------------------------------

proc run::cleanup {} {
    variable temporary
    if {$temporary ne ""} { file delete -force $temporary }
}

proc run::usage_error {message} {
    variable usage
    puts stderr "tessary-run: $message"
    puts stderr $usage
    cleanup
    exit 2
}

proc run::load_error {message} {
    puts stderr "tessary-run: $message"
    cleanup
    exit 2
}

# The message of an object error: its second line, without "=> ".
proc run::said {message} {
    set lines [split $message \n]
    if {[llength $lines] == 2 && [string match "=> *" [lindex $lines 1]]} {
        return [string range [lindex $lines 1] 3 end]
    }
    return $message
}

# --- Options -------------------------------------------------------------------

proc run::parse {argv} {
    variable opt
    variable options
    if {[llength $argv] == 0} { usage_error "no program given" }
    set opt [dict create program [lindex $argv 0]]
    if {[dict get $opt program] in {-help --help}} { dict set opt help 1 }
    set argv [lrange $argv 1 end]
    while {[set found [cmdline::getopt argv $options name value]] > 0} {
        if {$name eq "range"} { dict lappend opt range $value } else { dict set opt $name $value }
    }
    if {$found < 0} { usage_error $value }
    if {[llength $argv] > 0} { usage_error "unexpected argument '[lindex $argv 0]'" }
    check_options
}

proc run::given {name} {
    variable opt
    dict exists $opt $name
}

# The value of an option, or its default.
proc run::option {name} {
    variable opt
    set defaults {on-error stop seed 1 tolerance 0 locals 0 draw random}
    expr {[dict exists $opt $name] ? [dict get $opt $name] : [dict get $defaults $name]}
}

proc run::count_option {name} {
    variable opt
    set value [dict get $opt $name]
    if {![string is entier -strict $value] || $value < 0} {
        usage_error "-$name needs a number, not '$value'"
    }
}

proc run::check_options {} {
    variable opt
    variable usage
    if {[given help]} { puts $usage; exit 0 }
    if {[given inputs] == [given random]} { usage_error "give either -inputs or -random" }
    foreach {name needs} {steps inputs seed random tolerance expect} {
        if {[given $name] && ![given $needs]} { usage_error "-$name goes with -$needs" }
    }
    if {[given node] && [string match -nocase *.so [dict get $opt program]]} {
        usage_error "-node goes with an ec program, not a DRO"
    }
    foreach name {steps random} { if {[given $name]} { count_option $name } }
    if {![string is wide -strict [option seed]]} {
        usage_error "-seed needs an integer, not '[option seed]'"
    }
    if {[option on-error] ni {stop continue}} {
        usage_error "-on-error takes stop or continue, not '[option on-error]'"
    }
    check_draw_options
    set eps [option tolerance]
    if {![string is double -strict $eps] || !($eps >= 0)} {
        usage_error "-tolerance needs a number not below 0, not '$eps'"
    }
}

# --- The program ---------------------------------------------------------------

proc run::check_readable {file} {
    if {![file readable $file] || [file isdirectory $file]} { load_error "can't read '$file'" }
}

# The program and the files the run reads, before any step.
proc run::load_program {} {
    variable opt
    variable obj
    set file [dict get $opt program]
    foreach name {program inputs expect} {
        if {[given $name]} { check_readable [dict get $opt $name] }
    }
    set command [expr {[string match -nocase *.so $file] ? "droload" : "ecload"}]
    set path [file normalize $file]
    if {[given properties] && ![given node] && $command eq "ecload"} {
        package require Tessary::properties 2.0
        # Properties stated as expressions become flows through trellic -inline.
        if {[tessary::properties::needs_inline $path]
            && [set node [tessary::properties::only_node $path]] ne ""} {
            dict set opt node $node
        }
    }
    if {[given node]} {
        set node [option node]
        puts stderr "tessary-run: expanding the node calls of $node in '$file' with trellic -inline"
        package require Tessary::inline 2.0
        if {[catch {tessary::inline::expand $file $node} said]} {
            load_error "can't expand node $node of '$file': $said"
        }
        set path $said
    }
    set observe [expr {$command eq "ecload" ? [observe_args $path] : {}}]
    set failed [catch {$command $obj $path {*}$observe} message options]
    if {[given node]} { file delete -force $path }
    if {$failed} {
        set code [dict get $options -errorcode]
        if {[lrange $code 0 1] eq {TESSARY LOAD}} { set message [lindex $code 2] }
        set message "can't load '$file': [string trimright $message \n]"
        if {![given node] && $command eq "ecload" && [set nodes [node_count $path]] > 1} {
            append message "\ntessary-run: '$file' declares $nodes nodes: name the one to run\
                with -node NAME"
        }
        load_error $message
    }
}

# How many nodes an ec file declares (a line that starts with "node").
proc run::node_count {path} {
    if {[catch {open $path} channel]} { return 0 }
    fconfigure $channel -translation binary
    set text [read $channel]
    close $channel
    regexp -all -line {^\s*node\s} $text
}

# Connects every port to a variable of run::port; lists the ports.
proc run::connect {} {
    variable obj
    variable inputs
    variable outputs
    variable opt
    if {[catch {$obj connect ::run::port::} message]} { load_error [said $message] }
    for {set i 0} {$i < [$obj nb_ins]} {incr i} {
        lappend inputs [$obj in_name $i] [$obj in_type $i]
    }
    for {set j 0} {$j < [$obj nb_outs]} {incr j} {
        lappend outputs [$obj out_name $j] [$obj out_type $j]
    }
    $obj on_error [expr {[option on-error] eq "stop" ? "error" : "continue"}]
}

# --- Steps ---------------------------------------------------------------------

proc run::finding {step failure} {
    variable errors
    incr errors
    puts "step $step: [join $failure]"
}

# Whether text converts to a value of type, as the input connectors see it.
proc run::convertible {type text} {
    switch -- $type {
        bool { string is boolean -strict $text }
        int { string is integer -strict $text }
        default { expr {[string is double -strict $text] && ![string match -nocase *nan* $text]} }
    }
}

# One step with the input values given (name -> text); the others keep
# their values. A value that does not convert is a finding and keeps the
# previous one. Returns 0 when the run must stop.
proc run::step {values} {
    variable obj
    variable inputs
    variable number
    variable steps
    variable opt
    set go_on [expr {[option on-error] eq "continue"}]
    set bad 0
    dict for {name text} $values {
        if {[convertible [dict get $inputs $name] $text]} {
            set ::run::port::$name $text
        } else {
            finding [expr {$number + 1}] [list input $name badinput]
            set bad 1
        }
    }
    if {$bad && !$go_on} { return 0 }
    if {[catch {$obj step} message options]} {
        set code [dict get $options -errorcode]
        if {[lrange $code 0 1] ne {TESSARY RUNTIME}} { load_error [said $message] }
        foreach failure [lindex $code 3] { finding [lindex $code 2] $failure }
        return $go_on
    }
    incr number
    incr steps
    foreach failure [$obj errors] { finding $number $failure }
    return [expr {[property_findings] == 0 || $go_on}]
}

proc run::reset {} {
    variable obj
    variable number
    $obj reset
    set number 0
}

# -random N: every input drawn at each step, bool 0 or 1, int in [-100, 100],
# real in [-100, 100), from Tcl's generator seeded with -seed.
proc run::random_value {type} {
    switch -- $type {
        bool { expr {rand() < 0.5} }
        int { expr {int(rand() * 201) - 100} }
        default { expr {rand() * 200.0 - 100.0} }
    }
}

proc run::random_run {} {
    variable opt
    variable inputs
    expr {srand([option seed])}
    for {set k 0} {$k < [dict get $opt random]} {incr k} {
        set values {}
        foreach {name type} $inputs { dict set values $name [random_value $type] }
        if {![step $values]} { return 0 }
    }
    return 1
}

# --- Drawn inputs and properties -------------------------------------------------

# -assume, -range and -draw go with -random; they draw with the package's
# generator (the default draws above stay as they were).
proc run::check_draw_options {} {
    foreach name {assume range draw} {
        if {[given $name] && ![given random]} { usage_error "-$name goes with -random" }
    }
    if {[given draw] && [option draw] ni {random program}} {
        usage_error "-draw takes random or program, not '[option draw]'"
    }
    foreach spec [expr {[given range] ? [option range] : {}}] {
        if {![regexp {^[^=]+=[^.]+\.\.[^.].*$} $spec]} {
            usage_error "-range takes NAME=LO..HI, not '$spec'"
        }
    }
    if {[given properties] && [string match -nocase *.so [option program]]} {
        usage_error "-properties goes with an ec program, not a DRO"
    }
}

proc run::drawn {} {
    expr {[given assume] || [given range] || [given draw]}
}

# -random N with the package's generator: -range bounds, -draw program, and
# -assume redraws a vector that makes an assertion false.
proc run::generator_run {} {
    variable obj
    variable number
    set args [list -seed [option seed]]
    if {[given range]} { lappend args -range [option range] }
    if {[given draw]} { lappend args -draw [option draw] }
    if {[given assume]} { lappend args -assume }
    if {[catch {tessary::generator ::run::draw $obj {*}$args} message]} { usage_error $message }
    for {set k 0} {$k < [option random]} {incr k} {
        if {[catch {::run::draw next} values options]} {
            if {[lindex [dict get $options -errorcode] 1] ne "ASSUME"} { load_error $values }
            variable errors
            incr errors
            puts "step [expr {$number + 1}]: $values"
            return 0
        }
        if {![step $values]} { return 0 }
    }
    return 1
}

# The -observe words of ecload: every local for -locals, the properties for
# -properties.
proc run::observe_args {path} {
    variable properties
    if {[given properties]} {
        package require Tessary::properties 2.0
        set properties [dict keys [tessary::properties::lines $path]]
        if {![llength $properties]} { load_error "'[option program]' has no property" }
    }
    if {[option locals]} { return {-observe all} }
    if {[given properties]} { return [list -observe $properties] }
    return {}
}

# -properties: a finding for each property false, nil or a division by
# zero at the step just committed; their count.
proc run::property_findings {} {
    variable obj
    variable number
    variable properties
    if {![given properties]} { return 0 }
    set count 0
    set locals [$obj locals]
    foreach name $properties {
        set status [dict get $locals $name status]
        set value [dict get $locals $name value]
        set what [expr {$status eq "valid" && !$value ? "false"
                        : $status in {nil divbyzero} ? $status : ""}]
        if {$what ne ""} {
            finding $number [list property $name $what]
            incr count
        }
    }
    return $count
}

# --- CSV files -----------------------------------------------------------------

# The records of a CSV file, each as {line fields}; blank lines are left out.
proc run::read_csv {path} {
    if {[catch {open $path} f]} { load_error "can't read '$path'" }
    fconfigure $f -encoding utf-8
    set records {}
    set line_number 0
    while {[gets $f line] >= 0} {
        set start [incr line_number]
        if {$start == 1} { set line [string trimleft $line \uFEFF] }
        while {![csv::iscomplete $line]} {
            if {[gets $f more] < 0} { load_error "$path, line $start: a quoted field is not closed" }
            append line \n $more
            incr line_number
        }
        if {$line ne ""} { lappend records [list $start [csv::split -alternate $line]] }
    }
    close $f
    if {[llength $records] == 0} { load_error "'$path' is empty: a header row is expected" }
    return $records
}

# The column of each name of names in a header (-1 when missing).
proc run::columns {header names path} {
    set columns {}
    foreach name $names {
        set found [lsearch -all -exact $header $name]
        if {[llength $found] > 1} { load_error "'$path' has two columns '$name'" }
        dict set columns $name [expr {[llength $found] ? [lindex $found 0] : -1}]
    }
    return $columns
}

# -inputs: a step per row, with the values of its non-empty input fields; a
# row whose #step is "reset" resets the program.
proc run::scenario_run {} {
    variable opt
    variable inputs
    set path [dict get $opt inputs]
    set rows [lassign [read_csv $path] header]
    set header [lindex $header 1]
    set columns [columns $header [list #step {*}[dict keys $inputs]] $path]
    foreach row $rows {
        if {[llength [lindex $row 1]] > [llength $header]} {
            load_error "$path, line [lindex $row 0]: more fields than the header"
        }
    }
    set stepped 0
    foreach row $rows {
        set fields [lindex $row 1]
        if {[lindex $fields [dict get $columns #step]] eq "reset"} { reset; continue }
        if {[given steps] && $stepped == [dict get $opt steps]} { break }
        incr stepped
        set values {}
        dict for {name column} [dict remove $columns #step] {
            set text [lindex $fields $column]
            if {$column >= 0 && $text ne ""} { dict set values $name $text }
        }
        if {![step $values]} { return 0 }
    }
    return 1
}

# --- Traces --------------------------------------------------------------------

# The CSV trace of the run: -csv, or a file of our own when only the VCD or
# the comparison needs one.
proc run::start_trace {} {
    variable opt
    variable obj
    variable temporary
    if {[given csv]} {
        set path [dict get $opt csv]
    } elseif {[given vcd] || [given expect]} {
        close [file tempfile path tessary-run.csv]
        set temporary $path
    } else {
        return
    }
    dict set opt trace $path
    set locals [expr {[option locals] ? "-locals" : ""}]
    if {[catch {$obj trace start $path -format csv {*}$locals} message]} {
        load_error [said $message]
    }
}

proc run::finish_trace {} {
    variable opt
    variable obj
    if {![given trace]} { return }
    if {[catch {$obj trace stop} message]} { load_error [said $message] }
    if {[given vcd] && [catch {$obj trace convert [dict get $opt trace] [dict get $opt vcd]} message]} {
        load_error [said $message]
    }
}

# --- Comparison with a reference -------------------------------------------------

# Whether the field got matches the field expected for an output of type:
# the same status, and the same value (reals within the relative tolerance).
proc run::same {type expected got tolerance} {
    if {$expected eq $got} { return 1 }
    foreach text [list $expected $got] {
        if {$text in {{} nil divbyzero} || [string match -nocase *nan* $text]} { return 0 }
    }
    switch -- $type {
        bool {
            expr {[string is boolean -strict $expected] && [string is boolean -strict $got]
                  && !$expected == !$got}
        }
        int { expr {[string is entier -strict $expected] && [string is entier -strict $got]
                    && $expected == $got} }
        default {
            if {![string is double -strict $expected] || ![string is double -strict $got]} { return 0 }
            if {$expected == $got} { return 1 }
            set scale [expr {max(abs(double($expected)), abs(double($got)))}]
            expr {abs($got - $expected) <= $tolerance * $scale}
        }
    }
}

proc run::shown {field} {
    expr {$field eq "" ? "absent" : $field}
}

# The differences of one step: "y expected 3 got 4" for each output.
proc run::row_differences {run ref run_cols ref_cols tolerance} {
    variable outputs
    set found {}
    set step_run [lindex $run [dict get $run_cols #step]]
    set step_ref [lindex $ref [dict get $ref_cols #step]]
    if {$step_run ne $step_ref} { lappend found "#step expected $step_ref got $step_run" }
    foreach {name type} $outputs {
        if {[dict get $ref_cols $name] < 0} { continue }
        set e [lindex $ref [dict get $ref_cols $name]]
        set g [lindex $run [dict get $run_cols $name]]
        if {![same $type $e $g $tolerance]} {
            lappend found "$name expected [shown $e] got [shown $g]"
        }
    }
    return $found
}

proc run::difference {count text} {
    if {$count <= 20} { puts $text }
}

# Compares the run's trace with the reference, step by step; prints up to
# 20 differing steps and their count; returns the count.
proc run::compare {} {
    variable opt
    variable outputs
    variable stopped
    set reference [dict get $opt expect]
    set run [lassign [read_csv [dict get $opt trace]] run_header]
    set ref [lassign [read_csv $reference] ref_header]
    set names [list #step {*}[dict keys $outputs]]
    set run_cols [columns [lindex $run_header 1] $names [dict get $opt trace]]
    set ref_cols [columns [lindex $ref_header 1] $names $reference]
    if {[dict get $ref_cols #step] < 0} {
        load_error "'$reference' is not a trace: it has no #step column"
    }
    set count 0
    set n [expr {$stopped ? min([llength $run], [llength $ref]) : max([llength $run], [llength $ref])}]
    for {set k 0} {$k < $n} {incr k} {
        set a [lindex $run $k 1]
        set b [lindex $ref $k 1]
        if {$k >= [llength $run]} {
            difference [incr count] "step [lindex $b [dict get $ref_cols #step]]: not run"
        } elseif {$k >= [llength $ref]} {
            difference [incr count] "step [lindex $a [dict get $run_cols #step]]: not in the reference"
        } elseif {[llength [set found [row_differences $a $b $run_cols $ref_cols [option tolerance]]]]} {
            difference [incr count] "step [lindex $a [dict get $run_cols #step]]: [join $found {, }]"
        }
    }
    if {$count > 0} { puts "$count differing steps[expr {$count > 20 ? " (20 shown)" : ""}]" }
    return $count
}

# --- Main ----------------------------------------------------------------------

proc run::main {argv} {
    variable opt
    variable steps
    variable errors
    variable stopped
    parse $argv
    load_program
    connect
    start_trace
    set completed [expr {[given random] ? ([drawn] ? [generator_run] : [random_run]) : [scenario_run]}]
    set stopped [expr {!$completed}]
    finish_trace
    set differences [expr {[given expect] ? [compare] : 0}]
    puts "steps $steps errors $errors differences $differences"
    cleanup
    exit [expr {$errors || $differences ? 1 : 0}]
}

run::main $argv
