#!/usr/bin/env tclsh
# tessary-run: runs an ec program or a DRO without a window, from a CSV
# scenario or from random inputs, records its trace, compares it with a
# reference trace, and tells by its exit status whether all went well
# (manual page: tessary-run(1)).
#
#   tessary-run ?options? PROGRAM.ec|PROGRAM.lus|PROGRAM.so ?options?
#       options: -node NAME, -dialect kind2|ec, -inputs scenario.csv, -steps
#       N, -missing error|keep|random, -random N, -seed S, -csv out.csv|-,
#       -vcd out.vcd|-, -locals, -on-error stop|continue, -expect
#       reference.csv, -tolerance R, -atol A, -interface, -template FILE, -assume,
#       -range NAME=LO..HI (repeatable), -draw random|program, -properties, -help
#
# Exit status: 0 when no step had a run-time error or a false assertion and
# the trace matched the reference; 1 otherwise (a line per finding on the
# standard output); 2 for a usage, file or load error (one line on the
# standard error); 128 + the signal's number for a run stopped by SIGTERM,
# SIGINT or SIGHUP.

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

namespace eval run {
    variable usage "usage: tessary-run PROGRAM.ec|PROGRAM.lus|PROGRAM.so ?-node NAME? ?-dialect kind2|ec?\
(-inputs scenario.csv ?-steps N? ?-missing error|keep|random? | -random N ?-seed S?) ?-csv out.csv|-?\
?-vcd out.vcd|-? ?-locals? ?-on-error stop|continue? ?-expect reference.csv ?-tolerance R? ?-atol A??\
?-assume? ?-range NAME=LO..HI ...? ?-draw random|program? ?-properties?\
| PROGRAM -interface | PROGRAM -template FILE"
    # Each option, and whether it takes a value.
    variable options {
        node 1 dialect 1 inputs 1 steps 1 missing 1 random 1 seed 1 csv 1 vcd 1 locals 0
        on-error 1 expect 1 tolerance 1 atol 1 interface 0 template 1 help 0
        assume 0 range 1 draw 1 properties 0
    }
    # The options given, the object, its ports ({name type} pairs), and the
    # run so far.
    variable opt
    variable obj ::run::program
    variable inputs {}
    variable outputs {}
    variable locals {}
    variable number 0      ;# the object's step number
    variable steps 0       ;# steps committed
    variable errors 0      ;# findings
    variable stopped 0     ;# stopped by a finding under -on-error stop, or a signal
    variable signal ""     ;# the signal that stopped the run
    variable temporary {}  ;# files of our own, removed at the end
    variable out stdout    ;# findings and the summary (stderr when a trace is on stdout)
    variable scenario ""   ;# the handles of the scenario and the reference
    variable reference ""
    variable properties {} ;# the property flows observed (-properties)
    namespace eval port {} ;# the connected variables
}

# --- Ending --------------------------------------------------------------------

proc run::cleanup {} {
    variable temporary
    foreach path $temporary { file delete -force $path }
    set temporary {}
}

# Every error ends here: one line on the standard error, status 2.
proc run::fail {message} {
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

# Options and the program, in any order.
proc run::parse {argv} {
    variable opt
    variable options
    variable usage
    set opt [dict create]
    while {[llength $argv]} {
        set argv [lassign $argv word]
        if {$word in {--help -help}} { puts $usage; exit 0 }
        if {[string match -?* $word] && ![string is double -strict $word]} {
            set name [string range $word 1 end]
            if {![dict exists $options $name]} { fail "unknown option '$word'" }
            if {[dict exists $opt $name] && $name ne "range"} { fail "$word is given twice" }
            if {![dict get $options $name]} { dict set opt $name 1; continue }
            if {![llength $argv]} { fail "$word needs a value" }
            set argv [lassign $argv value]
            if {$name eq "range"} { dict lappend opt range $value } else { dict set opt $name $value }
        } elseif {[dict exists $opt program]} {
            fail "unexpected argument '$word'"
        } else {
            dict set opt program $word
        }
    }
    if {![dict exists $opt program]} { fail "no program given (tessary-run -help for the usage)" }
    check_options
}

proc run::given {name} {
    variable opt
    dict exists $opt $name
}

# The value of an option, or its default.
proc run::option {name} {
    variable opt
    set defaults {on-error stop seed 1 tolerance 0 atol 0 locals 0 missing error
        draw random}
    if {[dict exists $opt $name]} { return [dict get $opt $name] }
    dict get $defaults $name
}

# A count: decimal digits.
proc run::count_option {name} {
    set value [option $name]
    if {![regexp {^[0-9]+$} $value]} { fail "-$name needs a number, not '$value'" }
}

# A tolerance: a decimal number not below 0 (no NaN, no infinity).
proc run::tolerance_option {name} {
    set value [option $name]
    if {![regexp {^\+?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$} $value]
        || [catch {expr {double($value)}} number] || $number == Inf} {
        fail "-$name needs a number not below 0, not '$value'"
    }
}

proc run::check_options {} {
    variable opt
    set modes [expr {[given interface] + [given template] + [given inputs] + [given random]}]
    if {([given interface] || [given template]) && $modes > 1} {
        fail "-interface and -template go alone, without -inputs, -random or each other"
    } elseif {$modes != 1} {
        fail "give either -inputs or -random"
    }
    foreach {name needs} {steps inputs missing inputs seed random tolerance expect atol expect} {
        if {[given $name] && ![given $needs]} { fail "-$name goes with -$needs" }
    }
    if {[given node] && [string match -nocase *.so [dict get $opt program]]} {
        fail "-node goes with an ec program, not a DRO"
    }
    if {[given dialect] && [option dialect] ni {kind2 ec}} {
        fail "-dialect takes kind2 or ec, not '[option dialect]'"
    }
    foreach name {steps random} { if {[given $name]} { count_option $name } }
    if {![regexp {^[-+]?[0-9]+$} [option seed]] || ![string is wide -strict [option seed]]} {
        fail "-seed needs an integer, not '[option seed]'"
    }
    if {[option on-error] ni {stop continue}} {
        fail "-on-error takes stop or continue, not '[option on-error]'"
    }
    if {[option missing] ni {error keep random}} {
        fail "-missing takes error, keep or random, not '[option missing]'"
    }
    foreach name {tolerance atol} { tolerance_option $name }
    if {[given csv] && [given vcd] && [dict get $opt csv] eq "-" && [dict get $opt vcd] eq "-"} {
        fail "-csv and -vcd can't both write to the standard output"
    }
    check_draw_options
}

# --- Paths ---------------------------------------------------------------------

# Whether two paths name one file: the same device and inode when both
# exist, the same normalized name otherwise.
proc run::same_file {a b} {
    if {[file exists $a] && [file exists $b]} {
        file stat $a sa
        file stat $b sb
        return [expr {$sa(dev) == $sb(dev) && $sa(ino) == $sb(ino)}]
    }
    expr {[file normalize $a] eq [file normalize $b]}
}

# An output (-csv, -vcd, -template) may be none of the files the run reads
# nor the other output: refused before anything runs.
proc run::check_paths {} {
    variable opt
    set read {program "the program" inputs "the file given to -inputs"
        expect "the file given to -expect"}
    set written {}
    foreach name {csv vcd template} {
        if {![given $name] || [dict get $opt $name] eq "-"} { continue }
        set path [dict get $opt $name]
        dict for {other what} $read {
            if {[given $other] && [same_file $path [dict get $opt $other]]} {
                fail "-$name '$path' is $what"
            }
        }
        foreach other $written {
            if {[same_file $path [dict get $opt $other]]} {
                fail "-$name '$path' is the file given to -$other"
            }
        }
        lappend written $name
    }
}

# --- The program ---------------------------------------------------------------

proc run::check_readable {file} {
    if {![file readable $file] || [file isdirectory $file]} { fail "can't read '$file'" }
}

# The program and the files the run reads, before any step.
proc run::load_program {} {
    variable opt
    variable obj
    set file [dict get $opt program]
    if {[given node]} {
        package require Tessary::inline 2.0
        if {![tessary::inline::is_node_name [option node]]} {
            fail [tessary::inline::bad_node_name [option node]]
        }
    }
    foreach name {program inputs expect} {
        if {[given $name]} { check_readable [dict get $opt $name] }
    }
    set command [expr {[string match -nocase *.so $file] ? "droload" : "ecload"}]
    set path [file normalize $file]
    # kind2's language always goes through trellic; ec when a node is named,
    # or with node "-" (the node that holds --%MAIN, else the only one, as
    # trellic chooses) for a file of several nodes or with properties.
    package require Tessary::inline 2.0
    set dialect [expr {[given dialect] ? [option dialect] : [tessary::inline::dialect_of $file]}]
    set expanded [expr {$command eq "ecload" && ([given node] || $dialect eq "kind2"
                                                 || [tessary::inline::wanted $path])}]
    if {$expanded} {
        set node [expr {[given node] ? [option node] : "-"}]
        puts stderr "tessary-run: expanding node $node of '$file' with trellic\
            [join [tessary::inline::options $file $dialect]]"
        if {[catch {tessary::inline::expand $file $node $dialect} said]} {
            if {$node eq "-"} { fail $said }
            fail "can't expand node $node of '$file': $said"
        }
        set path $said
        variable map [tessary::inline::source_map $path]
    }
    set observe [expr {$command eq "ecload" ? [observe_args $path] : {}}]
    set failed [catch {$command $obj $path -quiet {*}$observe} message options]
    if {$expanded} { file delete -force $path }
    if {$failed} {
        set code [dict get $options -errorcode]
        if {[lrange $code 0 1] eq {TESSARY LOAD}} { set message [lindex $code 2] }
        if {$expanded} { set message [tessary::inline::load_message $map $message $file] }
        fail "can't load '$file': [join [split [string trim $message \n] \n] {; }]"
    }
}

# Connects every port to a variable of run::port; lists the ports.
proc run::connect {} {
    variable obj
    variable inputs
    variable outputs
    variable locals
    if {[catch {$obj connect ::run::port::} message]} { fail [said $message] }
    for {set i 0} {$i < [$obj nb_ins]} {incr i} {
        lappend inputs [$obj in_name $i] [$obj in_type $i]
    }
    for {set j 0} {$j < [$obj nb_outs]} {incr j} {
        lappend outputs [$obj out_name $j] [$obj out_type $j]
    }
    dict for {name state} [$obj locals] { lappend locals $name [dict get $state type] }
    $obj on_error [expr {[option on-error] eq "stop" ? "error" : "continue"}]
}

# -interface: a line per port; -template FILE: the header of a scenario.
proc run::describe {} {
    variable opt
    variable inputs
    variable outputs
    variable locals
    if {[given interface]} {
        foreach {side ports} [list input $inputs output $outputs local $locals] {
            foreach {name type} $ports { puts "$side $name $type" }
        }
        return
    }
    set header "#step"
    foreach {name type} $inputs { append header , [csv_field $name] }
    set path [dict get $opt template]
    if {[catch {
        set channel [if {$path eq "-"} { string cat stdout } else { open [file normalize $path] w }]
        fconfigure $channel -translation lf -encoding utf-8
        puts $channel $header
        if {$channel ne "stdout"} { close $channel }
    } message]} {
        fail "can't write '$path': $message"
    }
}

# A name as a CSV field (RFC 4180 quoting).
proc run::csv_field {text} {
    if {![regexp {[,"\r\n]} $text]} { return $text }
    return "\"[string map {\" \"\"} $text]\""
}

# --- Steps ---------------------------------------------------------------------

proc run::finding {step failure} {
    variable errors
    variable out
    variable map
    incr errors
    set text [join $failure]
    if {[info exists map]} { set text [tessary::inline::placed $map $text] }
    puts $out "step $step: $text"
}

# One step with the input values given (name -> canonical text); the
# others keep their values. Returns 0 when the run must stop.
proc run::step {values} {
    variable obj
    variable number
    variable steps
    variable signal
    set go_on [expr {[option on-error] eq "continue"}]
    dict for {name text} $values { set ::run::port::$name $text }
    if {[catch {$obj step} message options]} {
        set code [dict get $options -errorcode]
        if {[lrange $code 0 1] eq {TESSARY SIGNAL}} {
            set signal [lindex $code 2]
            return 0
        }
        if {[lrange $code 0 1] ne {TESSARY RUNTIME}} { fail [said $message] }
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
        if {[given $name] && ![given random]} { fail "-$name goes with -random" }
    }
    if {[given draw] && [option draw] ni {random program}} {
        fail "-draw takes random or program, not '[option draw]'"
    }
    foreach spec [expr {[given range] ? [option range] : {}}] {
        if {![regexp {^[^=]+=[^.]+\.\.[^.].*$} $spec]} {
            fail "-range takes NAME=LO..HI, not '$spec'"
        }
    }
    if {[given properties] && [string match -nocase *.so [option program]]} {
        fail "-properties goes with an ec program, not a DRO"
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
    if {[catch {tessary::generator ::run::draw $obj {*}$args} message]} { fail $message }
    for {set k 0} {$k < [option random]} {incr k} {
        if {[catch {::run::draw next} values options]} {
            if {[lindex [dict get $options -errorcode] 1] ne "ASSUME"} { fail $values }
            variable errors
            incr errors
            variable out
            puts $out "step [expr {$number + 1}]: $values"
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
        if {![llength $properties]} { fail "'[option program]' has no property" }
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

# --- Scenario and reference ------------------------------------------------------

# Opens the scenario and the reference through the package's reader, so
# that a faulty header stops the run before its first step.
proc run::open_files {} {
    variable opt
    variable obj
    variable scenario
    variable reference
    if {[given inputs]} {
        set scenario [open_reader [dict get $opt inputs] -missing [option missing]]
    }
    if {[given expect]} { set reference [open_reader [dict get $opt expect] -reference] }
}

proc run::open_reader {path args} {
    variable obj
    if {[catch {tessary::scenario open $path $obj {*}$args} handle]} { fail $handle }
    return $handle
}

# The next row of a reader; a faulty row ends the run (status 2).
proc run::next_row {handle} {
    if {[catch {$handle next} row]} { fail $row }
    return $row
}

# -inputs: a step per row, with the values the reader gives; a reset row
# resets the program. A value that is not one of its input's type is a
# badinput finding (with its text and line); the run stops there under
# -on-error stop, and under continue the step runs with the previous
# values.
proc run::scenario_run {} {
    variable scenario
    variable number
    set stepped 0
    while 1 {
        if {[given steps] && $stepped == [option steps]} { break }
        if {[catch {$scenario next} row options]} {
            set code [dict get $options -errorcode]
            lassign $code - kind file line name text
            if {$kind ne "SCENARIO" || $text eq "" || $name eq "#step"} { fail $row }
            set text [string map {\0 \\0 \r \\r \n \\n} $text]
            finding [expr {$number + 1}] [list input $name badinput '$text' (line $line)]
            if {[option on-error] eq "stop"} { return 0 }
            set row [dict create reset 0 values {}]
        }
        if {$row eq ""} { break }
        if {[dict get $row reset]} { reset; continue }
        incr stepped
        if {![step [dict get $row values]]} { return 0 }
    }
    return 1
}

# --- Traces --------------------------------------------------------------------

# The run's traces, written as it goes: -csv and -vcd in one pass; the
# comparison reads a CSV, a file of our own when -csv is not a file.
proc run::start_trace {} {
    variable opt
    variable obj
    variable temporary
    variable out
    set csv [if {[given csv]} { dict get $opt csv }]
    set vcd [if {[given vcd]} { dict get $opt vcd }]
    if {"-" in [list $csv $vcd]} { set out stderr }
    if {$csv eq "-"} { set csv /dev/stdout }
    if {$vcd eq "-"} { set vcd /dev/stdout }
    if {[given expect] && ([given csv] ? [dict get $opt csv] eq "-" : 1)} {
        close [file tempfile path tessary-run.csv]
        lappend temporary $path
        dict set opt compared $path
        if {$csv ne ""} { dict set opt copy $path }
        set csv $path
    } elseif {[given expect]} {
        dict set opt compared $csv
    }
    set command [list $obj trace start]
    if {$csv ne ""} {
        lappend command $csv -format csv
        if {$vcd ne ""} { lappend command -vcd $vcd }
    } elseif {$vcd ne ""} {
        lappend command $vcd -format vcd
    } else {
        return
    }
    if {[option locals]} { lappend command -locals }
    if {[catch $command message]} { fail [said $message] }
    dict set opt trace 1
}

proc run::finish_trace {} {
    variable opt
    variable obj
    if {![given trace]} { return }
    if {[catch {$obj trace stop} message]} { fail [said $message] }
    if {[given copy]} {
        set channel [open [file normalize [dict get $opt copy]]]
        fconfigure $channel -translation binary
        fconfigure stdout -translation binary
        fcopy $channel stdout
        close $channel
        flush stdout
    }
}

# --- Comparison with a reference -------------------------------------------------

# Whether the text got matches the text expected for a variable of type
# (both canonical, as the reader gives them): the same text, or for a real
# |a - b| <= A + R * max(|a|, |b|); NaN matches NaN, an infinity itself.
proc run::same {type expected got} {
    if {$expected eq $got} { return 1 }
    if {$type ni {real double float}} { return 0 }
    set nan {nan -nan}
    if {$expected in $nan && $got in $nan} { return 1 }
    foreach text [list $expected $got] {
        if {$text in {{} nil divbyzero nan -nan inf -inf}} { return 0 }
    }
    set a [option atol]
    set r [option tolerance]
    expr {abs($got - $expected) <= $a + $r * max(abs(double($expected)), abs(double($got)))}
}

proc run::shown {text} {
    if {$text eq ""} { return absent }
    return $text
}

proc run::step_text {row} {
    if {[dict get $row reset]} { return reset }
    dict get $row step
}

# The differences of one row: "y expected 3 got 4" for each output, and
# each local both traces have.
proc run::row_differences {run ref} {
    variable outputs
    variable locals
    set found {}
    set a [step_text $run]
    set b [step_text $ref]
    if {$a ne $b} { lappend found "#step expected $b got $a" }
    set got [dict get $run values]
    set expected [dict get $ref values]
    foreach {name type} [concat $outputs $locals] {
        if {![dict exists $expected $name] || ![dict exists $got $name]} { continue }
        set e [dict get $expected $name]
        set g [dict get $got $name]
        if {![same $type $e $g]} { lappend found "$name expected [shown $e] got [shown $g]" }
    }
    return $found
}

proc run::difference {count text} {
    variable out
    if {$count <= 20} { puts $out $text }
}

# Compares the run's trace with the reference, row by row; prints up to
# 20 differing rows and their count; returns the count.
proc run::compare {} {
    variable opt
    variable stopped
    variable reference
    variable out
    set run [open_reader [dict get $opt compared] -reference]
    set count 0
    while 1 {
        set a [next_row $run]
        set b [expr {$stopped && $a eq "" ? "" : [next_row $reference]}]
        if {$a eq "" && $b eq ""} { break }
        if {$a eq ""} {
            difference [incr count] "step [step_text $b]: not run"
        } elseif {$b eq ""} {
            difference [incr count] "step [step_text $a]: not in the reference"
        } elseif {[llength [set found [row_differences $a $b]]]} {
            difference [incr count] "step [step_text $a]: [join $found {, }]"
        }
    }
    $run close
    if {$count > 0} { puts $out "$count differing steps[expr {$count > 20 ? " (20 shown)" : ""}]" }
    return $count
}

# --- Main ----------------------------------------------------------------------

proc run::main {argv} {
    variable opt
    variable steps
    variable errors
    variable stopped
    variable signal
    variable out
    parse $argv
    check_paths
    load_program
    connect
    if {[given interface] || [given template]} { describe; exit 0 }
    open_files
    tessary::on_signal {TERM INT HUP}
    start_trace
    set completed [expr {[given random] ? ([drawn] ? [generator_run] : [random_run]) : [scenario_run]}]
    set stopped [expr {!$completed}]
    finish_trace
    set differences [expr {[given expect] ? [compare] : 0}]
    if {$signal ne ""} { puts $out "stopped by SIG$signal" }
    puts $out "steps $steps errors $errors differences $differences"
    cleanup
    if {$signal ne ""} { exit [expr {128 + [dict get {HUP 1 INT 2 TERM 15} $signal]}] }
    exit [expr {$errors || $differences ? 1 : 0}]
}

# No Tcl stack trace: an error no procedure expected is one line too.
if {[catch {run::main $argv} message]} { run::fail "internal error: $message" }
