#!/bin/sh
# Restarted by wish, with "--" so that wish leaves every argument, -help \
exec wish "$0" -- "$@"

# tessary-sim: the simulator window. It loads an ec program or a DRO with
# the Tessary package, shows a row per input (to edit), per output and per
# local (with their statuses), steps the program one step at a time or on a
# timer, and draws the session as a chronogram. Scenarios (the inputs of a
# session, as CSV) are recorded and replayed here, one step per turn of the
# event loop; traces are written by the package's own recorder.
#
#   tessary-sim ?-period ms? ?-on-error policy? ?PROGRAM.ec|PROGRAM.so?
#
# The namespace ::tessary_sim holds the window and the session; its children
# hold the parts that stand alone: field (checked entries), abstract (ports
# of a type no variable can hold), hist (the packed history), chrono (the
# chronogram) and scenario (CSV scenarios). The program's ports are
# connected to the variables ::tessary_sim::in::<i> and ::tessary_sim::out::<j>,
# named by position. The tests source this file: main runs only when wish
# was started with it.

namespace eval ::tessary_sim {
    # The package beside this script: ../lib in the build tree,
    # ../lib/tcltk/tessary2.0 once installed; else Tcl's own search path.
    proc find_package {} {
        set bin [file dirname [file normalize [info script]]]
        foreach dir [list [file join $bin .. lib] [file join $bin .. lib tcltk tessary2.0]] {
            if {[file exists [file join $dir pkgIndex.tcl]]} {
                set ::auto_path [linsert $::auto_path 0 [file normalize $dir]]
                return
            }
        }
    }
    find_package
}

package require Tk 8.6
package require cmdline

namespace eval ::tessary_sim {
    namespace eval in {}
    namespace eval out {}

    variable options {
        {period.arg 200 "milliseconds between two steps of a run"}
        {on-error.arg dialog "run-time error policy: dialog, abort, continue or error"}
        {node.arg "" "run this node of a program of several nodes (trellic -inline)"}
        {dialect.arg "" "read the program as kind2 or ec (default: kind2 for a .lus file)"}
    }
    variable usage "?options? ?PROGRAM.ec|PROGRAM.lus|PROGRAM.so?"
    # The dialect named by -dialect; empty: by the file's name.
    variable dialect ""
    variable policies {dialog abort continue error}

    variable obj ""        ;# object command of the program shown, "" for none
    variable path ""       ;# its file
    variable kind ""       ;# ec or dro
    variable source_map "" ;# of the program expanded by trellic -inline, "" for none
    variable inputs {}     ;# one dict per input: name type kind (bool, int, real or "") held
    variable outputs {}    ;# one dict per output: name type kind
    variable hidden {}     ;# locals of the program that stand for ports
    variable steppable 0   ;# every port is connected
    variable serial 0      ;# suffix of the next object's name
    variable policy dialog ;# the run-time error policy chosen by the user
    variable period 200    ;# milliseconds between two steps of a run
    variable running 0     ;# a run is on
    variable gen 0         ;# generation of the run's timer chain
    variable timer ""      ;# the run's next step
    variable refreshed 0   ;# when the panels were last refreshed, in milliseconds
    variable deferred ""   ;# a refresh put off during a fast run
    variable stale ""      ;# statuses of a committed step not shown yet, "" for none
    variable busy 0        ;# a step is under way (a dialog may be open)
    variable count 0       ;# steps committed since the last reset
    variable counter ""    ;# the counter's text
    variable note ""       ;# the status line
    variable note_kind info ;# info or error
    variable show_locals 1 ;# the locals panel is shown
    variable locals {}     ;# local -> its row in the locals panel
    variable charted {}    ;# locals drawn in the chronogram, in order
    variable tracing 0     ;# the package records a trace
    variable trace_locals 0
    variable recording 0   ;# the window records a scenario
    variable w             ;# widgets the code refers to, by role
    array set w {}
}

# --- Checked fields ---------------------------------------------------------
# An entry or spinbox whose text is checked as it changes, marked invalid
# when it is not a value of its kind, and committed by Return, leaving the
# field, a spin or the next step: commit copies a valid text, normalised, to
# the field's target variable. An invalid text is never sent.
namespace eval ::tessary_sim::field {
    variable text       ;# array: the text of each field, by key
    variable fields     ;# key -> {widget kind target}
    array set text {}
    set fields {}
}

proc ::tessary_sim::field::create {w key kind target} {
    variable fields
    variable text
    dict set fields $key [list $w $kind $target]
    set text($key) [set $target]
    $w configure -textvariable [namespace current]::text($key)
    trace add variable [namespace current]::text($key) write [namespace code [list check $key]]
    foreach event {<Return> <KP_Enter>} {
        bind $w $event "[namespace code [list commit $key]]; break"
    }
    bind $w <FocusOut> [namespace code [list commit $key]]
}

proc ::tessary_sim::field::forget {prefix} {
    variable fields
    variable text
    foreach key [dict keys $fields $prefix*] {
        trace remove variable [namespace current]::text($key) write [namespace code [list check $key]]
        unset text($key)
        dict unset fields $key
    }
}

# Whether text is a value of kind: a 32-bit int, a real that is a number,
# a Tcl boolean, or a period (a count of milliseconds).
proc ::tessary_sim::field::valid {kind text} {
    switch -- $kind {
        int {expr {[string is wideinteger -strict $text] && $text >= -2147483648 && $text <= 2147483647}}
        real {expr {[string is double -strict $text] && [string trim [string tolower $text]] ne "nan"}}
        bool {string is boolean -strict $text}
        period {expr {[string is wideinteger -strict $text] && $text >= 0 && $text <= 3600000}}
    }
}

# The text a valid value is sent as: decimal ints, 0 or 1 for booleans.
proc ::tessary_sim::field::normal {kind text} {
    switch -- $kind {
        int - period {return [expr {wide([string trim $text])}]}
        bool {return [expr {[string trim $text] ? 1 : 0}]}
        default {return [string trim $text]}
    }
}

proc ::tessary_sim::field::check {key args} {
    variable fields
    variable text
    lassign [dict get $fields $key] w kind
    if {[winfo exists $w]} {
        $w state [expr {[valid $kind $text($key)] ? "!invalid" : "invalid"}]
    }
}

# Copies the field's text to its target when valid; 0 when it is not.
proc ::tessary_sim::field::commit {key} {
    variable fields
    variable text
    lassign [dict get $fields $key] w kind target
    if {![valid $kind $text($key)]} {
        ::tessary_sim::say "'$text($key)' is not a valid $kind: [set $target] is kept" error
        return 0
    }
    set $target [normal $kind $text($key)]
    return 1
}

proc ::tessary_sim::field::commit_all {} {
    variable fields
    foreach key [dict keys $fields] {commit $key}
}

# Shows value in the field (a value set by a scenario).
proc ::tessary_sim::field::show {key value} {
    variable text
    set text($key) $value
}

# --- Ports of an abstract type ------------------------------------------------
# A port of a type that no Tcl variable can hold (a type declared in the
# program) cannot be connected, and a program not fully connected cannot
# step. For an ec program the window loads a copy of the text in which each
# such port is a local instead: an input holds the first value of its
# enumeration, or nil for a type without values, at every step; an output
# is no longer computed (nothing needs it). The copy keeps every line where
# it was, so the loader's messages keep their line numbers. Only the text up
# to the node's "let" is read.
namespace eval ::tessary_sim::abstract {
    variable spare tessary_sim ;# stem of the names the copy adds
}

# The next token of text at i: {word start next}, with an empty word for a
# blank or a comment; empty at the end of the text.
proc ::tessary_sim::abstract::next_token {text i} {
    if {$i >= [string length $text]} {return ""}
    if {[string range $text $i [expr {$i + 1}]] eq "(*"} {
        # The star of the opening may close the comment: "(*)" is one.
        set end [string first "*)" $text [expr {$i + 1}]]
        return [list "" $i [expr {$end < 0 ? [string length $text] : $end + 2}]]
    }
    foreach {re blank} {
        {\A(\s+|--[^\n]*)} 1
        {\A[A-Za-z_][A-Za-z0-9_]*} 0
        {\A[0-9]+(\.[0-9]*)?([eE][+-]?[0-9]+)?} 0
        {\A(->|>=|=>|<=|<>|\*\*|.)} 0
    } {
        if {[regexp -start $i -indices $re $text match]} {
            lassign $match start end
            set word [expr {$blank ? "" : [string range $text $start $end]}]
            return [list $word $start [expr {$end + 1}]]
        }
    }
}

# The tokens of text up to the "let" of its node, each {word start end}.
proc ::tessary_sim::abstract::tokens {text} {
    set tokens {}
    set i 0
    set node 0
    while {[set token [next_token $text $i]] ne ""} {
        lassign $token word start i
        if {$word eq ""} continue
        lappend tokens [list $word $start [expr {$i - 1}]]
        if {$word eq "node"} {set node 1}
        if {$node && $word eq "let"} break
    }
    return $tokens
}

# type_item -> ident | ident "=" "(" ident_list ")"; type_list items are
# separated by "," and the declaration ends with ";" or ".".
# Returns {next types}: types maps each type declared to its values.
proc ::tessary_sim::abstract::type_decl {tokens p} {
    set types {}
    while {$p < [llength $tokens]} {
        set word [lindex $tokens $p 0]
        if {$word in {; .}} {return [list [expr {$p + 1}] $types]}
        if {$word eq "="} {
            set values {}
            for {incr p 2} {[lindex $tokens $p 0] ni {) ""}} {incr p} {
                if {[lindex $tokens $p 0] ne ","} {lappend values [lindex $tokens $p 0]}
            }
            dict set types $name $values
        } elseif {$word ne "," && $word ne ")"} {
            set name $word
            dict set types $name {}
        }
        incr p
    }
    return [list $p $types]
}

# var_item -> "(" ident_list ":" type_ref ")" "when" clock_ref
#           | ident_list ":" type_ref
# from the tokens of one item: {names type clock start end}.
proc ::tessary_sim::abstract::item {tokens} {
    set names {}
    set type ""
    set clock ""
    set prev ""
    foreach token $tokens {
        set word [lindex $token 0]
        if {$prev eq ":"} {set type $word}
        if {$prev eq "when"} {set clock $word}
        if {$type eq "" && [regexp {^[A-Za-z_]} $word]} {lappend names $word}
        set prev $word
    }
    return [dict create names $names type $type clock $clock \
                start [lindex $tokens 0 1] end [lindex $tokens end 2]]
}

# The items of a declaration list from token p to the token that ends it
# (")" at depth 0, or "let" for the locals): {next items}; each item also
# gets sep, the {start end} of the ";" after it, if any.
proc ::tessary_sim::abstract::items {tokens p} {
    set items {}
    set current {}
    set depth 0
    for {} {$p < [llength $tokens]} {incr p} {
        set token [lindex $tokens $p]
        set word [lindex $token 0]
        if {($word eq ")" && $depth == 0) || $word eq "let"} break
        if {$word eq ";" && $depth == 0} {
            if {[llength $current]} {
                lappend items [dict merge [item $current] [dict create sep [lrange $token 1 2]]]
            }
            set current {}
            continue
        }
        if {$word eq "("} {incr depth}
        if {$word eq ")"} {incr depth -1}
        lappend current $token
    }
    if {[llength $current]} {lappend items [dict merge [item $current] {sep {}}]}
    return [list $p $items]
}

# The declarations of the program's text that the copy needs: types (name
# -> values), names (every word seen), node (the position of "node"), in,
# out and var (their items), open_in and open_out (the position after the
# opening parenthesis of each list), var_at (the end of "var", or "") and
# let (the end of "let"). Empty when the text has no node.
proc ::tessary_sim::abstract::declarations {text} {
    set tokens [tokens $text]
    set d [dict create types {} names {} var_at "" var {}]
    foreach token $tokens {dict set d names [lindex $token 0] 1}
    for {set p 0} {$p < [llength $tokens] && [lindex $tokens $p 0] ne "node"} {} {
        if {[lindex $tokens $p 0] ne "type"} {incr p; continue}
        lassign [type_decl $tokens [expr {$p + 1}]] p types
        dict set d types [dict merge [dict get $d types] $types]
    }
    if {$p >= [llength $tokens]} {return ""}
    dict set d node [lindex $tokens $p 1]
    dict set d open_in [expr {[lindex $tokens $p+2 2] + 1}]
    lassign [items $tokens [expr {$p + 3}]] p in
    dict set d open_out [expr {[lindex $tokens $p+2 2] + 1}]
    lassign [items $tokens [expr {$p + 3}]] p out
    dict set d in $in
    dict set d out $out
    incr p 2
    if {[lindex $tokens $p 0] eq "var"} {
        dict set d var_at [expr {[lindex $tokens $p 2] + 1}]
        lassign [items $tokens [expr {$p + 1}]] p var
        dict set d var $var
    }
    dict set d let [expr {[lindex $tokens $p 2] + 1}]
    return $d
}

# A name not yet used by the program, from the stem and a word.
proc ::tessary_sim::abstract::fresh {names word} {
    variable spare
    set name ${spare}_$word
    while {[dict exists $names $name]} {append name _}
    return $name
}

# Blanks the characters from start to end, line ends kept.
proc ::tessary_sim::abstract::blank {text start end} {
    set gap [regsub -all {[^\n]} [string range $text $start $end] " "]
    return [string replace $text $start $end $gap]
}

# The ranges to blank for the abstract items of a list: each item with the
# ";" after it, or the ";" before it for the last item of the list.
proc ::tessary_sim::abstract::cuts {items abstract} {
    set cuts {}
    set before {}
    foreach it $items {
        if {[dict get $it type] in $abstract} {
            lappend cuts [list [dict get $it start] [dict get $it end]]
            set sep [dict get $it sep]
            if {$sep eq ""} {set sep $before}
            if {$sep ne ""} {lappend cuts $sep}
        }
        set before [dict get $it sep]
    }
    return $cuts
}

# The program's text with the ports of the given types made locals, and the
# names it introduces: {text held moved}; held maps each input so moved to
# the value it holds (a value of its enumeration, or nil), moved lists every
# port moved and the stand-in ports added to lists left empty.
proc ::tessary_sim::abstract::rewrite {text abstract} {
    set d [declarations $text]
    if {$d eq ""} {return ""}
    set names [dict get $d names]
    set cuts {}
    set inserts {}
    set locals {}
    set equations {}
    set consts {}
    set held {}
    set moved {}
    foreach side {in out} {
        set kept 0
        foreach it [dict get $d $side] {
            if {[dict get $it type] ni $abstract} {incr kept; continue}
            lappend locals [string map {\n " "} [string range $text [dict get $it start] [dict get $it end]]]
            foreach name [dict get $it names] {
                lappend moved $name
                if {$side eq "in"} {
                    lassign [value_of $names [dict get $d types] [dict get $it type]] value const
                    if {$const ne ""} {dict set consts $const [dict get $it type]}
                    dict set held $name [expr {$const eq "" ? $value : "nil"}]
                    set clock [dict get $it clock]
                    set on [expr {$clock in {"" true} ? "" : " when $clock"}]
                    lappend equations "$name = $value$on;"
                }
            }
        }
        lappend cuts {*}[cuts [dict get $d $side] $abstract]
        if {$kept == 0} {
            set stand_in [fresh $names unused_$side]
            lappend moved $stand_in
            lappend inserts [dict get $d open_$side] " $stand_in : bool"
            if {$side eq "out"} {lappend equations "$stand_in = true;"}
        }
    }
    if {![llength $moved]} {return ""}
    foreach cut $cuts {set text [blank $text {*}$cut]}
    lappend inserts [dict get $d let] " [join $equations { }]"
    set decl "[join $locals {; }];"
    if {[dict get $d var_at] ne ""} {
        lappend inserts [dict get $d var_at] " $decl"
    } else {
        lappend inserts [expr {[dict get $d let] - 3}] "var $decl "
    }
    set before ""
    dict for {const type} $consts {append before "const $const : $type; "}
    lappend inserts [dict get $d node] $before
    foreach {at piece} [lsort -stride 2 -integer -decreasing -index 0 $inserts] {
        set text [string range $text 0 [expr {$at - 1}]]$piece[string range $text $at end]
    }
    return [list $text $held $moved]
}

# The value an input of an abstract type holds: {value const}, the first
# value of an enumeration, or a constant without value (nil) to declare.
proc ::tessary_sim::abstract::value_of {names types type} {
    set values [expr {[dict exists $types $type] ? [dict get $types $type] : {}}]
    if {[llength $values]} {return [list [lindex $values 0] ""]}
    set const [fresh $names nil_$type]
    return [list $const $const]
}

# --- History of the session -------------------------------------------------
# One record per committed step for every signal (input, output or charted
# local), packed: a status byte and a value (c for bool, i for int, d for
# real) appended to a byte string per signal, so that a step costs a few
# bytes a signal and any step is read back in constant time. A signal added
# during the session (a local charted later) starts at that step.
namespace eval ::tessary_sim::hist {
    variable n 0             ;# steps recorded
    variable resets {}       ;# first step after each reset, increasing
    variable ids {}          ;# signals, in the order added
    variable info            ;# id -> {label kind first}
    variable st              ;# id -> status bytes
    variable val             ;# id -> packed values
    variable codes {valid absent nil divbyzero false unused none}
    array set info {}
    array set st {}
    array set val {}
}

proc ::tessary_sim::hist::clear {} {
    variable n 0
    variable resets {}
    variable ids {}
    variable info
    variable st
    variable val
    array unset info
    array unset st
    array unset val
}

proc ::tessary_sim::hist::add {id label kind} {
    variable ids
    variable n
    variable info
    variable st
    variable val
    if {$id in $ids} return
    lappend ids $id
    set info($id) [list $label $kind $n]
    set st($id) ""
    set val($id) ""
}

proc ::tessary_sim::hist::remove {id} {
    variable ids
    variable info
    variable st
    variable val
    set ids [lsearch -all -inline -exact -not $ids $id]
    unset -nocomplain info($id) st($id) val($id)
}

proc ::tessary_sim::hist::label {id} {variable info; lindex $info($id) 0}
proc ::tessary_sim::hist::kind {id} {variable info; lindex $info($id) 1}
proc ::tessary_sim::hist::count {} {variable n; return $n}

# The binary format of a kind's values and its width in bytes.
proc ::tessary_sim::hist::format_of {kind} {
    dict get {bool {c 1} int {i 4} real {d 8}} $kind
}

# Appends a step: values maps ids to {status value}; a signal it does not
# name gets the status none.
proc ::tessary_sim::hist::record {values} {
    variable ids
    variable n
    variable codes
    variable st
    variable val
    foreach id $ids {
        lassign {none 0} status value
        if {[dict exists $values $id]} {lassign [dict get $values $id] status value}
        set format [lindex [format_of [kind $id]] 0]
        if {[catch {binary format $format $value} packed]} {
            set packed [binary format $format 0]
        }
        append st($id) [binary format c [lsearch -exact $codes $status]]
        append val($id) $packed
    }
    incr n
}

proc ::tessary_sim::hist::mark_reset {} {
    variable resets
    variable n
    if {[lindex $resets end] != $n} {lappend resets $n}
}

proc ::tessary_sim::hist::is_reset {k} {
    variable resets
    expr {$k > 0 && [lsearch -sorted -integer -exact $resets $k] >= 0}
}

# The step's number as the program counts it: from 1 after each reset.
proc ::tessary_sim::hist::number {k} {
    variable resets
    set r [lsearch -sorted -integer -bisect $resets $k]
    expr {$k + 1 - ($r < 0 ? 0 : [lindex $resets $r])}
}

# The statuses and values of id for the steps k0 .. k0+count-1 (recorded
# steps only): {statuses values}.
proc ::tessary_sim::hist::range {id k0 count} {
    variable info
    variable codes
    variable st
    variable val
    lassign $info($id) label kind first
    lassign [format_of $kind] format width
    set pad [expr {max(0, min($count, $first - $k0))}]
    set statuses [lrepeat $pad none]
    set values [lrepeat $pad 0]
    set k [expr {$k0 + $pad - $first}]
    set m [expr {min($count - $pad, [string length $st($id)] - $k)}]
    if {$m > 0} {
        binary scan $st($id) @${k}c$m bytes
        binary scan $val($id) @[expr {$k * $width}]$format$m numbers
        foreach b $bytes {lappend statuses [lindex $codes $b]}
        lappend values {*}$numbers
    }
    return [list $statuses $values]
}

# --- The chronogram ---------------------------------------------------------
# A canvas of one row per signal and one column per step, drawing only the
# rows and the steps in view: a bool as a trace between a high and a low
# level, a number as cells holding its value, and any other status as a
# coloured cell. The view follows the last step until it is scrolled back;
# the last step's column is marked and resets are dashed lines. Items carry
# the tags the tests read: row<r> for every item of a row, run and run<n>
# for a run of equal steps with the status (valid, nil, ...) and, for a
# bool, high or low; label for the text of a run.
namespace eval ::tessary_sim::chrono {
    variable c              ;# the rows' canvas
    variable axis           ;# the canvas of the step numbers
    variable hbar           ;# the horizontal scrollbar
    variable first 0        ;# the first step in view
    variable follow 1       ;# the view follows the last step
    variable cell 52        ;# width of a step, in pixels
    variable height 26      ;# height of a row
    variable gutter 120     ;# width of the names' column
    variable signals {}     ;# ids of the rows, in order
    variable pending 0      ;# a redraw is scheduled
    variable serial 0       ;# numbers the runs drawn
    variable widths {16 24 36 52 72 100 140 200}
    variable colours {
        trace #1f4e9a bus #e8eef8 bus_line #5a78a8 text #1a1a1a
        absent #a0a0a0 nil #fde2c4 nil_text #a04800 divbyzero #f7cccc
        divbyzero_text #b00000 other #e4e4e4 other_text #505050
        current #fff1b8 reset #c83232 grid #ececec gutter #f4f4f4 name #1a1a1a
    }
}

proc ::tessary_sim::chrono::colour {what} {
    variable colours
    dict get $colours $what
}

proc ::tessary_sim::chrono::build {parent} {
    variable c
    variable axis
    variable hbar
    variable height
    set height [expr {[font metrics TkDefaultFont -linespace] + 12}]
    set axis [canvas $parent.axis -height [expr {$height - 4}] -background white \
                  -highlightthickness 0 -borderwidth 0]
    set c [canvas $parent.rows -background white -highlightthickness 0 -borderwidth 0 \
               -width 960 -height [expr {$height * 8}] -yscrollincrement $height \
               -yscrollcommand [list $parent.vbar set]]
    ttk::scrollbar $parent.vbar -orient vertical -command [namespace code yview]
    set hbar [ttk::scrollbar $parent.hbar -orient horizontal -command [namespace code xview]]
    grid $axis -row 0 -column 0 -sticky ew
    grid $c $parent.vbar -row 1 -sticky nsew
    grid $hbar -row 2 -column 0 -sticky ew
    grid columnconfigure $parent 0 -weight 1
    grid rowconfigure $parent 1 -weight 1
    bind $c <Configure> [namespace code schedule]
    bind $c <Button-4> [namespace code {wheel -1 %s}]
    bind $c <Button-5> [namespace code {wheel 1 %s}]
    bind $c <MouseWheel> [namespace code {wheel [expr {%D > 0 ? -1 : 1}] %s}]
}

# The wheel scrolls the rows; with Shift, the steps.
proc ::tessary_sim::chrono::wheel {direction state} {
    if {$state & 1} {
        xview scroll [expr {3 * $direction}] units
    } else {
        yview scroll $direction units
    }
}

proc ::tessary_sim::chrono::set_signals {ids} {
    variable signals $ids
    variable gutter
    set widest 60
    foreach id $ids {
        set widest [expr {max($widest, [font measure TkDefaultFont [::tessary_sim::hist::label $id]])}]
    }
    set gutter [expr {$widest + 24}]
    redraw
}

proc ::tessary_sim::chrono::visible_steps {} {
    variable c
    variable cell
    variable gutter
    expr {max(1, ([winfo width $c] - $gutter) / $cell)}
}

# Keeps the first step shown within the session; follow says whether the
# last step is in view.
proc ::tessary_sim::chrono::clamp {} {
    variable first
    variable follow
    set n [::tessary_sim::hist::count]
    set span [visible_steps]
    if {$follow} {set first [expr {$n - $span}]}
    set first [expr {max(0, min($first, $n - $span))}]
    set follow [expr {$first + $span >= $n}]
}

proc ::tessary_sim::chrono::xview {args} {
    variable first
    variable follow 0
    set n [::tessary_sim::hist::count]
    set span [visible_steps]
    switch -- [lindex $args 0] {
        moveto {set first [expr {round([lindex $args 1] * $n)}]}
        scroll {
            set by [lindex $args 1]
            if {[lindex $args 2] eq "pages"} {set by [expr {$by * $span}]}
            set first [expr {$first + $by}]
        }
    }
    redraw
}

proc ::tessary_sim::chrono::yview {args} {
    variable c
    $c yview {*}$args
    redraw
}

# Wider or narrower steps; the view keeps its last step.
proc ::tessary_sim::chrono::zoom {by} {
    variable cell
    variable widths
    variable first
    set last [expr {$first + [visible_steps]}]
    set i [lsearch -exact $widths $cell]
    set cell [lindex $widths [expr {max(0, min($i + $by, [llength $widths] - 1))}]]
    set first [expr {$last - [visible_steps]}]
    redraw
}

# After a new step: the view moves with it when it follows.
proc ::tessary_sim::chrono::stepped {} {
    variable follow
    if {$follow} redraw else scrollbar
}

proc ::tessary_sim::chrono::schedule {} {
    variable pending
    if {!$pending} {
        set pending 1
        after idle [namespace code {
            variable pending 0
            redraw
        }]
    }
}

proc ::tessary_sim::chrono::scrollbar {} {
    variable hbar
    variable first
    set n [::tessary_sim::hist::count]
    set span [visible_steps]
    if {$n <= $span} {
        $hbar set 0 1
    } else {
        $hbar set [expr {double($first) / $n}] [expr {double(min($n, $first + $span)) / $n}]
    }
}

proc ::tessary_sim::chrono::x_of {k} {
    variable gutter
    variable first
    variable cell
    expr {$gutter + ($k - $first) * $cell}
}

proc ::tessary_sim::chrono::redraw {} {
    variable c
    variable axis
    variable signals
    variable height
    variable first
    if {![winfo exists $c]} return
    clamp
    $c delete all
    $axis delete all
    set width [winfo width $c]
    $c configure -scrollregion [list 0 0 $width [expr {$height * [llength $signals]}]]
    set count [expr {min([visible_steps], [::tessary_sim::hist::count] - $first)}]
    draw_marks $count
    lassign [rows_in_view] top bottom
    for {set r $top} {$r <= $bottom && $r < [llength $signals]} {incr r} {
        draw_row $r [lindex $signals $r] $count
    }
    draw_axis $count
    scrollbar
}

# The first and last rows in view.
proc ::tessary_sim::chrono::rows_in_view {} {
    variable c
    variable height
    set top [expr {int([$c canvasy 0] / $height)}]
    set bottom [expr {int([$c canvasy [winfo height $c]] / $height)}]
    return [list $top $bottom]
}

# The names' column, the last step's column and the resets in view.
proc ::tessary_sim::chrono::draw_marks {count} {
    variable c
    variable first
    variable cell
    variable gutter
    variable signals
    variable height
    set bottom [expr {max([winfo height $c], $height * [llength $signals])}]
    set last [expr {[::tessary_sim::hist::count] - 1}]
    if {$last >= $first && $last < $first + $count} {
        set x [x_of $last]
        $c create rectangle $x 0 [expr {$x + $cell}] $bottom -fill [colour current] \
            -outline "" -tags current
    }
    for {set k $first} {$k < $first + $count} {incr k} {
        if {[::tessary_sim::hist::is_reset $k]} {
            $c create line [x_of $k] 0 [x_of $k] $bottom -fill [colour reset] -dash {4 3} \
                -width 2 -tags reset
        }
    }
    $c create rectangle 0 0 $gutter $bottom -fill [colour gutter] -outline "" -tags gutter
}

# The step numbers, as many as fit, and the last step's in bold.
proc ::tessary_sim::chrono::draw_axis {count} {
    variable axis
    variable cell
    variable first
    variable gutter
    set y [expr {[winfo reqheight $axis] / 2}]
    set every [label_stride]
    set last [expr {[::tessary_sim::hist::count] - 1}]
    $axis create text 8 $y -text step -anchor w -fill [colour absent] -font TkSmallCaptionFont
    for {set k $first} {$k < $first + $count} {incr k} {
        set number [::tessary_sim::hist::number $k]
        set bold [expr {$k == $last}]
        if {!$bold && $number % $every && ![::tessary_sim::hist::is_reset $k]} continue
        if {!$bold && $k + 1 == $last && $every > 1} continue
        $axis create text [expr {[x_of $k] + $cell / 2}] $y -text $number \
            -font [expr {$bold ? "TkHeadingFont" : "TkSmallCaptionFont"}] \
            -tags [expr {$bold ? "number current" : "number"}]
    }
    $axis create line $gutter [expr {2 * $y - 1}] [winfo width $axis] [expr {2 * $y - 1}] \
        -fill [colour grid]
}

# Label every 1, 2, 5, 10, 20, ... steps, so that numbers do not overlap.
proc ::tessary_sim::chrono::label_stride {} {
    variable cell
    set need [expr {[font measure TkSmallCaptionFont 000000] + 4}]
    foreach every {1 2 5 10 20 50 100 200 500 1000 2000 5000 10000 100000 1000000} {
        if {$every * $cell >= $need} {return $every}
    }
    return 10000000
}

proc ::tessary_sim::chrono::draw_row {r id count} {
    variable c
    variable first
    variable height
    variable gutter
    set top [expr {$r * $height}]
    $c create line 0 [expr {$top + $height - 1}] [x_of [expr {$first + $count}]] \
        [expr {$top + $height - 1}] -fill [colour grid] -tags row$r
    $c create text 8 [expr {$top + $height / 2}] -text [::tessary_sim::hist::label $id] \
        -anchor w -fill [colour name] -font TkDefaultFont -tags [list name row$r]
    lassign [::tessary_sim::hist::range $id $first $count] statuses values
    set kind [::tessary_sim::hist::kind $id]
    set level ""
    foreach run [runs $statuses $values $kind] {
        lassign $run from to status value
        set level [draw_run $r $top $kind [expr {$first + $from}] [expr {$first + $to}] \
                       $status $value $level]
    }
}

# The runs of equal steps of a row: {from to status value}, by position.
proc ::tessary_sim::chrono::runs {statuses values kind} {
    set runs {}
    set previous ""
    set k 0
    foreach status $statuses value $values {
        set shown [expr {$status eq "valid" ? [text_of $kind $value] : ""}]
        if {[list $status $shown] eq $previous} {
            lset runs end 1 $k
        } else {
            lappend runs [list $k $k $status $shown]
            set previous [list $status $shown]
        }
        incr k
    }
    return $runs
}

# A real in a cell: four significant digits, still written as a real (the
# outputs panel shows every digit).
proc ::tessary_sim::chrono::text_of {kind value} {
    if {$kind ne "real"} {return $value}
    set short [format %.4g $value]
    if {[string is integer -strict $short]} {append short .0}
    return $short
}

# Draws steps from .. to of row r; answers the bool level it ends on (for
# the edge to the next run), or "".
proc ::tessary_sim::chrono::draw_run {r top kind from to status value level} {
    variable c
    variable height
    variable serial
    set x0 [x_of $from]
    set x1 [x_of [expr {$to + 1}]]
    set tags [list row$r run run[incr serial] $status]
    set mid [expr {$top + $height / 2}]
    if {$status eq "none"} {return ""}
    if {$status eq "absent"} {
        $c create line $x0 $mid $x1 $mid -fill [colour absent] -dash {2 3} -tags $tags
        return ""
    }
    if {$status eq "valid" && $kind eq "bool"} {
        return [draw_level $r $top $x0 $x1 $value $level $tags]
    }
    draw_cell $top $x0 $x1 $status $value $tags
    return ""
}

proc ::tessary_sim::chrono::draw_level {r top x0 x1 value level tags} {
    variable c
    variable height
    set high [expr {$top + 5}]
    set low [expr {$top + $height - 7}]
    set y [expr {$value ? $high : $low}]
    set points [list $x0 $y $x1 $y]
    if {$level ne "" && $level != $value} {set points [list $x0 [expr {$value ? $low : $high}] {*}$points]}
    $c create line {*}$points -fill [colour trace] -width 2 \
        -tags [linsert $tags end [expr {$value ? "high" : "low"}]]
    return $value
}

# A cell: a valid number on the bus colour, a failure in its own colour and
# words; the text is cut to the cell's width.
proc ::tessary_sim::chrono::draw_cell {top x0 x1 status value tags} {
    variable c
    variable height
    set y0 [expr {$top + 4}]
    set y1 [expr {$top + $height - 5}]
    set mid [expr {($y0 + $y1) / 2}]
    lassign [cell_style $status $value] fill line text colour
    set d [expr {min(4, ($x1 - $x0) / 4)}]
    $c create polygon $x0 $mid [expr {$x0 + $d}] $y0 [expr {$x1 - $d}] $y0 $x1 $mid \
        [expr {$x1 - $d}] $y1 [expr {$x0 + $d}] $y1 -fill $fill -outline $line -tags $tags
    set shown [fit $text [expr {$x1 - $x0 - 2 * $d - 2}]]
    if {$shown ne ""} {
        $c create text [expr {($x0 + $x1) / 2}] $mid -text $shown -fill $colour \
            -font TkFixedFont -tags [list [lindex $tags 0] label [lindex $tags 2]]
    }
}

proc ::tessary_sim::chrono::cell_style {status value} {
    switch -- $status {
        valid {list [colour bus] [colour bus_line] $value [colour text]}
        nil {list [colour nil] [colour nil_text] nil [colour nil_text]}
        divbyzero {list [colour divbyzero] [colour divbyzero_text] "\u00f70" [colour divbyzero_text]}
        default {list [colour other] [colour absent] $status [colour other_text]}
    }
}

# text, or as much of it as fits in width pixels followed by an ellipsis.
proc ::tessary_sim::chrono::fit {text width} {
    if {[font measure TkFixedFont $text] <= $width} {return $text}
    for {set n [expr {[string length $text] - 1}]} {$n > 0} {incr n -1} {
        set cut "[string range $text 0 [expr {$n - 1}]]\u2026"
        if {[font measure TkFixedFont $cut] <= $width} {return $cut}
    }
    return ""
}

# --- Scenarios ----------------------------------------------------------------
# A scenario is a CSV file read by the package's scenario reader
# (tessary::scenario), under the rules every reader of scenarios follows: a
# header row naming every input (outputs and locals of a trace are
# skipped), then one row per step; an empty field keeps the input's
# previous value, a "#step" of "reset" resets the program. Recording writes
# the inputs of each committed step. Replaying applies one row before each
# step, through the window's own stepping, so a run replays it one step
# per turn of the event loop, Pause stops it and Step advances it by one
# row. A row the reader refuses pauses the replay there, marked in the
# input's field for a value that is not of its type; the row's step is
# taken when the user steps again.
namespace eval ::tessary_sim::scenario {
    variable out ""        ;# channel of the scenario being recorded
    variable file ""       ;# the scenario replayed
    variable handle ""     ;# its reader
    variable count 0       ;# the rows stepped so far
    variable waiting 0     ;# a row is applied and waits for its step
}

proc ::tessary_sim::scenario::start_recording {path} {
    variable out
    set out [open [file normalize $path] w]
    fconfigure $out -translation lf -encoding utf-8
    set names {"#step"}
    foreach input [::tessary_sim::connectable inputs] {
        lappend names [dict get [lindex $::tessary_sim::inputs $input] name]
    }
    puts $out [csv::join $names]
    flush $out
}

proc ::tessary_sim::scenario::stop_recording {} {
    variable out
    if {$out ne ""} {
        close $out
        set out ""
    }
}

# After a committed step: the step's number and the inputs it read.
proc ::tessary_sim::scenario::record {step} {
    variable out
    if {$out eq ""} return
    set row [list $step]
    foreach input [::tessary_sim::connectable inputs] {
        lappend row [set ::tessary_sim::in::$input]
    }
    puts $out [csv::join $row]
    flush $out
}

# After a reset: a row with "reset" as its step and no input.
proc ::tessary_sim::scenario::record_reset {} {
    variable out
    if {$out eq ""} return
    set row [list reset {*}[lrepeat [llength [::tessary_sim::connectable inputs]] ""]]
    puts $out [csv::join $row]
    flush $out
}

# Loads a scenario for replay: the reader checks its header against the
# program's ports (an error names the column at fault). A trace replays as
# it is.
proc ::tessary_sim::scenario::load {path} {
    variable file
    variable handle
    variable count
    variable waiting
    stop
    set handle [tessary::scenario open $path $::tessary_sim::obj]
    set file $path
    set count 0
    set waiting 0
}

proc ::tessary_sim::scenario::replaying {} {
    variable file
    expr {$file ne ""}
}

proc ::tessary_sim::scenario::stop {} {
    variable file ""
    variable handle
    variable waiting 0
    if {$handle ne ""} {
        catch {$handle close}
        set handle ""
    }
}

# Before a step of a replay: applies the next row (reset rows on the way
# are applied as Reset would). 1 when the step may go on, 0 when the
# replay is over or the reader refuses the row (the row then waits for the
# next step).
proc ::tessary_sim::scenario::before_step {} {
    variable handle
    variable count
    variable waiting
    variable file
    if {$waiting} {return 1}
    while 1 {
        if {[catch {$handle next} row options]} {
            set waiting 1
            incr count
            lassign [dict get $options -errorcode] - kind - - name text
            if {$kind eq "SCENARIO" && $text ne ""} {apply_value $name $text}
            ::tessary_sim::say "$row; correct it and step" error
            return 0
        }
        if {$row eq ""} {
            ::tessary_sim::say "replayed $count steps of [file tail $file]"
            stop
            return 0
        }
        if {![dict get $row reset]} break
        ::tessary_sim::reset_now
    }
    set waiting 1
    incr count
    dict for {name text} [dict get $row values] {apply_value $name $text}
    return 1
}

proc ::tessary_sim::scenario::after_step {} {
    variable waiting 0
}

# Sets the input name to text, shown in its field (marked when it is not
# a value).
proc ::tessary_sim::scenario::apply_value {name text} {
    set i 0
    foreach port $::tessary_sim::inputs {
        if {[dict get $port name] eq $name} {
            ::tessary_sim::set_input $i $text
            return
        }
        incr i
    }
}

# --- The program ---------------------------------------------------------------

# The connector type of a program's type: bool, int, real, or "" for a type
# no variable can hold.
proc ::tessary_sim::kind_of {type} {
    if {$type in {bool int}} {return $type}
    if {$type in {real double float}} {return real}
    return ""
}

# The indices of the inputs or outputs that a variable can hold.
proc ::tessary_sim::connectable {side} {
    variable $side
    set list {}
    set i 0
    foreach port [set $side] {
        if {[dict get $port kind] ne ""} {lappend list $i}
        incr i
    }
    return $list
}

proc ::tessary_sim::program_name {} {
    variable obj
    expr {$obj eq "" ? "" : [$obj name]}
}

# The ports of a loaded object, in order, as dicts.
proc ::tessary_sim::ports {o side} {
    set ports {}
    set count [$o nb_${side}s]
    for {set i 0} {$i < $count} {incr i} {
        set type [$o ${side}_type $i]
        lappend ports [dict create name [$o ${side}_name $i] type $type kind [kind_of $type] held ""]
    }
    return $ports
}

# Files are opened by their absolute path: open reads a leading "|" as a
# command.
proc ::tessary_sim::is_dro {path} {
    set f [open [file normalize $path] rb]
    set magic [read $f 4]
    close $f
    expr {$magic eq "\x7fELF"}
}

# Loads path into a new object: a dict of obj, kind, inputs, outputs,
# hidden (locals standing for ports) and steppable. Fails as the loader does.
proc ::tessary_sim::load {path} {
    variable serial
    set o [namespace current]::program[incr serial]
    set kind [expr {[file readable $path] && [is_dro $path] ? "dro" : "ec"}]
    # Every local is computed, so that the Locals panel shows values even
    # for those that no output needs.
    ${kind}load $o $path {*}[expr {$kind eq "ec" ? {-observe all} : {}}]
    set d [dict create obj $o kind $kind inputs [ports $o in] outputs [ports $o out] \
               hidden {} steppable 1]
    set abstract {}
    foreach port [concat [dict get $d inputs] [dict get $d outputs]] {
        if {[dict get $port kind] eq ""} {lappend abstract [dict get $port type]}
    }
    if {[llength $abstract]} {set d [without_abstract $d $path [lsort -unique $abstract]]}
    return $d
}

# The program with its abstract ports made locals (ec), or marked not
# steppable (a DRO, or a copy that does not load).
proc ::tessary_sim::without_abstract {d path abstract} {
    dict set d steppable 0
    if {[dict get $d kind] ne "ec"} {return $d}
    set f [open [file normalize $path] rb]
    set text [read $f]
    close $f
    set copy [abstract::rewrite $text $abstract]
    if {$copy eq ""} {return $d}
    lassign $copy text held moved
    set o [load_text $text]
    if {$o eq ""} {return $d}
    rename [dict get $d obj] {}
    dict set d obj $o
    dict set d hidden $moved
    dict set d steppable 1
    set inputs {}
    foreach port [dict get $d inputs] {
        set name [dict get $port name]
        if {[dict exists $held $name]} {dict set port held [dict get $held $name]}
        lappend inputs $port
    }
    dict set d inputs $inputs
    return $d
}

# Loads an ec text through a temporary file; "" when it does not load.
proc ::tessary_sim::load_text {text} {
    variable serial
    set f [file tempfile temp tessary-sim.ec]
    fconfigure $f -translation binary
    puts -nonewline $f $text
    close $f
    set o [namespace current]::program[incr serial]
    set failed [catch {ecload $o $temp -observe all}]
    file delete $temp
    expr {$failed ? "" : $o}
}

# Connects the object's ports by name to the variables of the window's
# ports; a stand-in port gets a variable of its own.
proc ::tessary_sim::connect {} {
    variable obj
    foreach side {in out} list {inputs outputs} {
        variable $list
        set index {}
        set i 0
        foreach port [set $list] {dict set index [dict get $port name] $i; incr i}
        for {set k 0} {$k < [$obj nb_${side}s]} {incr k} {
            set name [$obj ${side}_name $k]
            set var [namespace current]::${side}::[expr {
                [dict exists $index $name] ? [dict get $index $name] : "unused$k"}]
            $obj add_$side $var [kind_of [$obj ${side}_type $k]]
            if {$side eq "in" && ![info exists $var]} {set $var 0}
        }
    }
}

# Opens path in place of the program shown; with a node, the node calls of
# that node expanded by trellic -inline first ("-": trellic's choice, taken
# for a program in kind2's language and for an ec program of several nodes
# or with properties). A load error, or trellic's refusal, is shown in a
# message box and the window keeps its program. 1 when opened.
proc ::tessary_sim::open_program {path {node ""}} {
    variable dialect
    variable source_map
    set source $path
    package require Tessary::inline 2.0
    set how [expr {$dialect ne "" ? $dialect : [tessary::inline::dialect_of $path]}]
    if {$node eq "" && [file readable $path] && ![is_dro $path]
        && ($how eq "kind2" || [tessary::inline::wanted $path])} {
        set node -
    }
    if {$node ne ""} {
        puts stderr "[file tail $::argv0]: expanding node $node of '$path' with trellic\
            [join [tessary::inline::options $path $how]]"
        if {[catch {tessary::inline::expand $path $node $how} expanded]} {
            tk_messageBox -parent . -icon error -title tessary-sim \
                -message "Cannot expand [expr {$node eq "-" ? "" : "node $node of "}][file tail $path]" \
                -detail $expanded
            return 0
        }
        set source $expanded
        set map [tessary::inline::source_map $source]
    }
    set failed [catch {load $source} loaded options]
    if {$node ne ""} {file delete -force $source}
    if {$failed} {
        set detail $loaded
        set code [dict get $options -errorcode]
        if {[lrange $code 0 1] eq {TESSARY LOAD}} {set detail [lindex $code 2]}
        if {$node ne ""} {set detail [tessary::inline::load_message $map $detail $path]}
        tk_messageBox -parent . -icon error -title tessary-sim \
            -message "Cannot open [file tail $path]" -detail $detail
        return 0
    }
    close_program
    set source_map [expr {$node ne "" ? $map : ""}]
    adopt $path $loaded
    return 1
}

proc ::tessary_sim::open_dialog {} {
    set path [tk_getOpenFile -parent . -title "Open a program" -filetypes {
        {{ec programs} {.ec}} {{kind2 programs} {.lus}} {{DROs} {.so .dro}} {{All files} *}
    }]
    if {$path eq ""} return
    set node ""
    if {[file readable $path] && ![is_dro $path]} {
        package require Tessary::inline 2.0
        lassign [tessary::inline::nodes $path] names main
        if {[llength $names] > 1} {
            set node [choose_node $path $names $main]
            if {$node eq ""} return
        }
    }
    open_program $path $node
}

# Asks which node of a file of several nodes to open, the --%MAIN node
# (else the first) selected: the node chosen, "" when cancelled.
proc ::tessary_sim::choose_node {path names main} {
    variable chosen_node ""
    set d .choose_node
    destroy $d
    toplevel $d
    wm title $d "Open [file tail $path]"
    wm transient $d .
    ttk::label $d.l -text "[file tail $path] declares [llength $names] nodes: run which one?"
    listbox $d.nodes -listvariable [namespace current]::node_names -height [expr {min(12, [llength $names])}] \
        -exportselection 0
    variable node_names $names
    set at [expr {$main in $names ? [lsearch -exact $names $main] : 0}]
    $d.nodes selection set $at
    $d.nodes activate $at
    $d.nodes see $at
    set ok [list apply {{d} {
        set ::tessary_sim::chosen_node [lindex $::tessary_sim::node_names [$d.nodes curselection]]
        destroy $d
    }} $d]
    ttk::frame $d.b
    ttk::button $d.b.ok -text Open -default active -command $ok
    ttk::button $d.b.cancel -text Cancel -command [list destroy $d]
    pack $d.b.ok $d.b.cancel -side left -padx 4
    pack $d.l -padx 8 -pady {8 4} -anchor w
    pack $d.nodes -padx 8 -fill both -expand 1
    pack $d.b -pady 8
    bind $d.nodes <Double-1> $ok
    bind $d <Return> $ok
    bind $d <Escape> [list destroy $d]
    focus $d.nodes
    tkwait window $d
    return $chosen_node
}

# Stops what the program drives (run, replay, recordings) and deletes it.
proc ::tessary_sim::close_program {} {
    variable obj
    variable stale ""
    pause
    forget_refresh
    scenario::stop
    stop_recordings
    if {$obj ne ""} {rename $obj {}}
    set obj ""
    field::forget in
    destroy {*}[winfo children [set [namespace current]::w(inputs)]]
    foreach space {in out} {
        namespace delete $space
        namespace eval $space {}
    }
}

proc ::tessary_sim::adopt {file loaded} {
    variable obj
    variable policy
    variable steppable
    variable path $file
    variable charted {}
    foreach key {obj kind inputs outputs hidden steppable} {
        set [namespace current]::$key [dict get $loaded $key]
    }
    if {$steppable} {
        connect
        $obj on_error $policy
    }
    show_program
}

# Rebuilds every panel for the program, with a history that starts here.
proc ::tessary_sim::show_program {} {
    variable obj
    variable path
    variable kind
    variable count 0
    wm title . "[$obj name] \u2014 [file tail $path] \u2014 tessary-sim"
    input_rows
    output_rows
    local_rows
    place_locals
    start_history
    show_count
    controls
    say [describe]
}

# The status line after opening: the program, and the ports left out.
proc ::tessary_sim::describe {} {
    variable obj
    variable inputs
    variable outputs
    variable steppable
    set left {}
    foreach port [concat $inputs $outputs] {
        if {[dict get $port kind] eq ""} {lappend left "[dict get $port name] ([dict get $port type])"}
    }
    set text "[$obj name]: [llength $inputs] inputs, [llength $outputs] outputs"
    if {[llength $left] && $steppable} {
        append text "; not set nor shown: [join $left {, }] (types no variable can hold)"
    } elseif {[llength $left]} {
        append text "; cannot step: [join $left {, }] cannot be connected"
    }
    return $text
}

# --- Panels -------------------------------------------------------------------

# One row per input: its name, its type and a check button (bool) or a
# checked field (int, real); a port no variable can hold is greyed.
proc ::tessary_sim::input_rows {} {
    variable w
    variable inputs
    set f $w(inputs)
    destroy {*}[winfo children $f]
    set i 0
    foreach port $inputs {
        input_row $f $i $port
        incr i
    }
    if {![llength $inputs]} {
        grid [ttk::label $f.none -text "(no input)" -style Greyed.TLabel] -sticky w
    }
    grid columnconfigure $f 2 -weight 1
}

proc ::tessary_sim::input_row {f i port} {
    set kind [dict get $port kind]
    set style [expr {$kind eq "" ? "Greyed.TLabel" : "TLabel"}]
    ttk::label $f.name$i -text [dict get $port name] -style $style
    ttk::label $f.type$i -text [dict get $port type] -style Greyed.TLabel
    grid $f.name$i $f.type$i [editor $f.edit$i $i $port] -sticky w -padx {4 8} -pady 2
    grid configure $f.edit$i -sticky ew
}

proc ::tessary_sim::editor {e i port} {
    set var [namespace current]::in::$i
    switch -- [dict get $port kind] {
        bool {
            set $var 0
            ttk::checkbutton $e -variable $var
        }
        int - real {
            set $var [expr {[dict get $port kind] eq "int" ? 0 : 0.0}]
            if {[dict get $port kind] eq "int"} {
                ttk::spinbox $e -from -2147483648 -to 2147483647 -increment 1 -width 12 \
                    -command [namespace code [list field::commit in$i]]
            } else {
                ttk::entry $e -width 14
            }
            field::create $e in$i [dict get $port kind] $var
        }
        default {
            set held [dict get $port held]
            ttk::label $e -style Greyed.TLabel \
                -text [expr {$held eq "" ? "cannot be set" : "holds $held"}]
            tooltip::tooltip $e "A variable cannot hold the type [dict get $port type]"
        }
    }
    return $e
}

# The input's value as a scenario gives it: shown in its field, and sent
# when valid.
proc ::tessary_sim::set_input {i value} {
    set port [lindex [set [namespace current]::inputs] $i]
    set kind [dict get $port kind]
    if {$kind eq "bool"} {
        if {[field::valid bool $value]} {set in::$i [field::normal bool $value]}
        return
    }
    field::show in$i $value
    if {[field::valid $kind $value]} {set in::$i [field::normal $kind $value]}
}

proc ::tessary_sim::output_rows {} {
    variable w
    variable outputs
    set tree $w(outputs)
    $tree delete [$tree children {}]
    set j 0
    foreach port $outputs {
        set tag [expr {[dict get $port kind] eq "" ? "abstract" : "none"}]
        $tree insert {} end -id o$j -values [list [dict get $port name] [dict get $port type] \
            [expr {$tag eq "abstract" ? "not shown" : "\u2014"}]] -tags $tag
        incr j
    }
}

# The shown text of a status that is not valid.
proc ::tessary_sim::status_text {status} {
    dict get {absent absent nil nil divbyzero "division by zero" unused unused
              false false none "\u2014"} $status
}

# Values and statuses of the outputs after a committed step.
proc ::tessary_sim::show_outputs {statuses} {
    variable w
    foreach j [connectable outputs] {
        set name [dict get [lindex [set [namespace current]::outputs] $j] name]
        set status [dict get $statuses $name]
        set text [expr {$status eq "valid" ? [set out::$j] : [status_text $status]}]
        $w(outputs) set o$j value $text
        $w(outputs) item o$j -tags $status
    }
}

proc ::tessary_sim::clear_outputs {} {
    variable w
    foreach j [connectable outputs] {
        $w(outputs) set o$j value [status_text none]
        $w(outputs) item o$j -tags none
    }
}

# The locals of an ec program, but those that stand for ports.
proc ::tessary_sim::program_locals {} {
    variable obj
    variable hidden
    variable steppable
    if {$obj eq "" || !$steppable} {return {}}
    set all [$obj locals]
    foreach name $hidden {dict unset all $name}
    return $all
}

proc ::tessary_sim::local_rows {} {
    variable w
    variable locals {}
    set tree $w(locals)
    $tree delete [$tree children {}]
    set k 0
    dict for {name info} [program_locals] {
        dict set locals $name l$k
        $tree insert {} end -id l$k -values [list "" $name [dict get $info type] \
            [status_text none]] -tags none
        incr k
    }
    show_chart_marks
}

proc ::tessary_sim::chartable {type} {
    expr {[kind_of $type] ne "" && $type ne "double" && $type ne "float"}
}

proc ::tessary_sim::show_chart_marks {} {
    variable w
    variable locals
    variable charted
    dict for {name item} $locals {
        set type [$w(locals) set $item type]
        set mark [expr {![chartable $type] ? "" : $name in $charted ? "\u2611" : "\u2610"}]
        $w(locals) set $item chart $mark
    }
}

# Shows the locals (their values after the last committed step) when the
# panel is shown.
proc ::tessary_sim::show_locals {} {
    variable w
    variable locals
    variable show_locals
    if {!$show_locals} return
    set all [program_locals]
    dict for {name info} $all {
        if {![dict exists $locals $name]} continue
        set status [dict get $info status]
        set text [expr {$status eq "valid" ? [dict get $info value] : [status_text $status]}]
        if {$status eq "valid" && [kind_of [dict get $info type]] eq ""} {
            # A value of an abstract type has no text: its status alone.
            lassign {valid abstract} text status
        }
        $w(locals) set [dict get $locals $name] value $text
        $w(locals) item [dict get $locals $name] -tags $status
    }
}

# A click in the chart column of a local adds it to the chronogram or takes
# it out.
proc ::tessary_sim::locals_click {x y} {
    variable w
    set item [$w(locals) identify item $x $y]
    if {$item eq "" || [$w(locals) identify column $x $y] ne "#1"} return
    chart_local [$w(locals) set $item name]
}

proc ::tessary_sim::chart_local {name} {
    variable charted
    variable w
    variable locals
    if {![chartable [$w(locals) set [dict get $locals $name] type]]} return
    if {$name in $charted} {
        set charted [lsearch -all -inline -exact -not $charted $name]
        hist::remove loc:$name
    } else {
        lappend charted $name
        hist::add loc:$name $name [kind_of [$w(locals) set [dict get $locals $name] type]]
    }
    show_chart_marks
    chart_signals
}

proc ::tessary_sim::place_locals {} {
    variable w
    variable show_locals
    variable kind
    set pane $w(locals_pane)
    set shown [expr {$pane in [$w(panes) panes]}]
    set wanted [expr {$show_locals && $kind ne "dro"}]
    if {$wanted && !$shown} {
        $w(panes) add $pane -weight 1
        show_locals
    } elseif {!$wanted && $shown} {
        $w(panes) forget $pane
    }
    $w(locals_toggle) state [expr {$kind eq "dro" ? "disabled" : "!disabled"}]
}

# --- History and chronogram of the session ----------------------------------

proc ::tessary_sim::start_history {} {
    hist::clear
    foreach side {in out} list {inputs outputs} {
        foreach i [connectable $list] {
            set port [lindex [set [namespace current]::$list] $i]
            hist::add $side$i [dict get $port name] [dict get $port kind]
        }
    }
    set chrono::first 0
    set chrono::follow 1
    chart_signals
}

proc ::tessary_sim::chart_signals {} {
    variable charted
    set ids {}
    foreach i [connectable inputs] {lappend ids in$i}
    foreach j [connectable outputs] {lappend ids out$j}
    foreach name $charted {lappend ids loc:$name}
    chrono::set_signals $ids
}

# Records the step just committed: inputs as sent, outputs with their
# statuses, charted locals (from locals, as the locals subcommand gives them).
proc ::tessary_sim::record {statuses locals} {
    variable charted
    set values {}
    foreach i [connectable inputs] {
        dict set values in$i [list valid [set in::$i]]
    }
    foreach j [connectable outputs] {
        set name [dict get [lindex [set [namespace current]::outputs] $j] name]
        dict set values out$j [list [dict get $statuses $name] [set out::$j]]
    }
    foreach name $charted {
        if {[dict exists $locals $name]} {
            set info [dict get $locals $name]
            dict set values loc:$name [list [dict get $info status] [dict get $info value]]
        }
    }
    hist::record $values
}

# --- Stepping -----------------------------------------------------------------

# One step as the user asked for it (Step, a key, or a run's timer): the
# fields are committed, a replay applies its next row, then the program
# steps. Answers 1 when the step was committed.
proc ::tessary_sim::step {} {
    variable busy
    variable steppable
    if {$busy || !$steppable} {return 0}
    set busy 1
    set code [catch {step_now} committed]
    set busy 0
    if {$code} {return -code $code $committed}
    return $committed
}

proc ::tessary_sim::step_now {} {
    variable note_kind
    if {$note_kind eq "error"} {say ""}
    field::commit_all
    if {[scenario::replaying] && ![scenario::before_step]} {
        pause
        return 0
    }
    lassign [attempt] code message
    scenario::after_step
    if {$code} {
        failed $message
        return 0
    }
    committed
    return 1
}

# Steps under the user's policy, except during a run, which steps under
# the error policy so that it stops at the first run-time error before any
# dialog opens; under the dialog policy the failed step is then taken again
# with the dialogs, the run paused. A run under the continue policy asks
# nothing and does not stop. Answers {code message}.
proc ::tessary_sim::attempt {} {
    variable running
    variable policy
    if {!$running || $policy eq "continue"} {return [step_under $policy]}
    lassign [step_under error] code message
    if {!$code} {return [list 0 ""]}
    pause
    if {$policy eq "dialog" && [lrange $::errorCode 0 1] eq {TESSARY RUNTIME}} {
        return [step_under dialog]
    }
    return [list $code $message]
}

proc ::tessary_sim::step_under {chosen} {
    variable obj
    variable policy
    $obj on_error $chosen
    set code [catch {$obj step} message]
    $obj on_error $policy
    return [list $code [lindex [split $message \n] end]]
}

proc ::tessary_sim::committed {} {
    variable obj
    variable count
    variable charted
    variable stale [$obj statuses]
    incr count
    show_count
    record $stale [expr {[llength $charted] ? [program_locals] : {}}]
    scenario::record $count
    refresh
}

# The panels and the chronogram after a step. Drawing them costs more than
# a step, so a run refreshes them at most 25 times a second, however short
# its period, and once more when it pauses. Only a committed step is shown:
# the statuses are those it left, whatever failed after it.
proc ::tessary_sim::refresh {} {
    variable running
    variable refreshed
    variable deferred
    if {!$running || [clock milliseconds] - $refreshed >= 40} {
        refresh_now
    } elseif {$deferred eq ""} {
        set deferred [after 40 [namespace code refresh_now]]
    }
}

proc ::tessary_sim::refresh_now {} {
    variable refreshed [clock milliseconds]
    variable stale
    forget_refresh
    if {$stale eq ""} return
    show_outputs $stale
    set stale ""
    show_locals
    chrono::stepped
}

# Drops a pending refresh (a reset or another program makes it pointless).
proc ::tessary_sim::forget_refresh {} {
    variable deferred
    after cancel $deferred
    set deferred ""
}

# A step that was not committed: the package's message, without the line
# naming the object; the outputs keep their values.
proc ::tessary_sim::failed {message} {
    variable count
    variable source_map
    regsub {^=> } $message "" message
    if {$source_map ne ""} {set message [tessary::inline::placed $source_map $message]}
    if {![regexp {^step [0-9]+ } $message]} {set message "step [expr {$count + 1}]: $message"}
    say $message error
}

proc ::tessary_sim::reset {} {
    variable busy
    variable steppable
    if {$busy || !$steppable} return
    reset_now
}

proc ::tessary_sim::reset_now {} {
    variable obj
    variable count
    $obj reset
    scenario::record_reset
    variable stale ""
    forget_refresh
    set count 0
    show_count
    clear_outputs
    hist::mark_reset
    chrono::redraw
    say "reset"
}

proc ::tessary_sim::show_count {} {
    variable count
    variable counter "Step $count"
}

# --- Running ------------------------------------------------------------------
# A run steps on a timer, one step per period, through the event loop: the
# window, the timers of the program and its dialogs keep working. Each run
# has its generation, so that a pause followed by a run never leaves two
# chains of timers.

proc ::tessary_sim::run {} {
    variable running
    variable steppable
    variable gen
    if {$running || !$steppable} return
    set running 1
    controls
    variable timer [after 0 [namespace code [list tick [incr gen]]]]
}

proc ::tessary_sim::pause {} {
    variable running
    variable timer
    if {!$running} return
    set running 0
    after cancel $timer
    controls
    refresh_now
}

proc ::tessary_sim::toggle_run {} {
    variable running
    if {$running} pause else run
}

proc ::tessary_sim::tick {generation} {
    variable running
    variable gen
    variable period
    variable timer
    if {!$running || $generation != $gen} return
    step
    update idletasks
    if {$running && $generation == $gen} {
        set timer [after $period [namespace code [list tick $generation]]]
    }
}

# The buttons and menu entries that depend on the state.
proc ::tessary_sim::controls {} {
    variable w
    variable running
    variable steppable
    set state [expr {$steppable ? "!disabled" : "disabled"}]
    foreach b {step run reset} {$w($b) state $state}
    $w(run) configure -text [expr {$running ? "Pause" : "Run"}]
    set menu $w(menu).sim
    foreach entry {Step Run/Pause Reset} {
        $menu entryconfigure $entry -state [expr {$steppable ? "normal" : "disabled"}]
    }
    $w(menu).file entryconfigure "Stop replay" \
        -state [expr {[scenario::replaying] ? "normal" : "disabled"}]
}

proc ::tessary_sim::set_policy {} {
    variable obj
    variable policy
    variable steppable
    if {$obj ne "" && $steppable} {$obj on_error $policy}
}

# --- Scenarios and traces from the menu -------------------------------------

proc ::tessary_sim::record_scenario {} {
    variable recording
    variable obj
    if {!$recording} {
        scenario::stop_recording
        say "scenario recording stopped"
        return
    }
    set path [tk_getSaveFile -parent . -title "Record the inputs as a scenario" \
                  -defaultextension .csv -filetypes {{{CSV scenarios} {.csv}}}]
    if {$path eq "" || $obj eq ""} {
        set recording 0
        return
    }
    if {[catch {scenario::start_recording $path} message]} {
        set recording 0
        tk_messageBox -parent . -icon error -title tessary-sim -message $message
        return
    }
    say "recording the inputs of each step to [file tail $path]"
}

proc ::tessary_sim::replay_scenario {} {
    set path [tk_getOpenFile -parent . -title "Replay a scenario" \
                  -filetypes {{{CSV scenarios} {.csv}} {{All files} *}}]
    if {$path ne ""} {replay $path}
}

# Replays a scenario from its first row, running at the period.
proc ::tessary_sim::replay {path} {
    variable steppable
    if {!$steppable} return
    if {[catch {scenario::load $path} message]} {
        tk_messageBox -parent . -icon error -title tessary-sim \
            -message "Cannot replay [file tail $path]" -detail $message
        return
    }
    say "replaying [file tail $path]"
    controls
    run
}

proc ::tessary_sim::stop_replay {} {
    scenario::stop
    pause
    controls
    say "replay stopped"
}

# Whether the package records traces (trace start/stop).
proc ::tessary_sim::can_trace {} {
    variable obj
    if {$obj eq ""} {return 0}
    catch {$obj trace} message
    expr {![string match "*unknown operation*" $message]}
}

proc ::tessary_sim::record_trace {} {
    variable tracing
    variable obj
    if {!$tracing} {
        if {$obj ne ""} {catch {$obj trace stop}}
        say "trace closed"
        return
    }
    set path [tk_getSaveFile -parent . -title "Record a trace" -defaultextension .vcd \
                  -filetypes {{{VCD traces} {.vcd}} {{CSV traces} {.csv}}}]
    if {$path eq "" || $obj eq ""} {
        set tracing 0
        return
    }
    start_trace $path
}

proc ::tessary_sim::start_trace {path} {
    variable tracing
    variable trace_locals
    variable obj
    variable kind
    set options [expr {$trace_locals && $kind eq "ec" ? "-locals" : ""}]
    if {[catch {$obj trace start $path {*}$options} message]} {
        set tracing 0
        tk_messageBox -parent . -icon error -title tessary-sim \
            -message "Cannot record a trace" -detail [lindex [split $message \n] end]
        return
    }
    set tracing 1
    say "recording a trace to [file tail $path]"
}

proc ::tessary_sim::stop_recordings {} {
    variable tracing
    variable recording
    variable obj
    if {$tracing && $obj ne ""} {catch {$obj trace stop}}
    set tracing 0
    scenario::stop_recording
    set recording 0
}

# --- The window ---------------------------------------------------------------

proc ::tessary_sim::say {text {kind info}} {
    variable note $text
    variable note_kind $kind
    variable w
    if {[info exists w(status)] && [winfo exists $w(status)]} {
        $w(status) configure -style [expr {$kind eq "error" ? "Error.TLabel" : "TLabel"}]
    }
}

proc ::tessary_sim::styles {} {
    ttk::style configure Greyed.TLabel -foreground #8a8a8a
    ttk::style configure Error.TLabel -foreground #b00000
    ttk::style configure Counter.TLabel -font TkHeadingFont
    foreach class {TEntry TSpinbox} {
        ttk::style map $class -fieldbackground [list invalid #ffd9d9 \
            {*}[ttk::style map $class -fieldbackground]]
        ttk::style map $class -foreground [list invalid #a00000 \
            {*}[ttk::style map $class -foreground]]
    }
    ttk::style configure Treeview -rowheight [expr {[font metrics TkDefaultFont -linespace] + 6}]
}

proc ::tessary_sim::build_ui {} {
    variable w
    styles
    build_menu
    build_toolbar .bar
    set w(top) [ttk::panedwindow .panes -orient vertical]
    set w(panes) [ttk::panedwindow .panes.ports -orient horizontal]
    $w(panes) add [build_inputs .panes.ports.inputs] -weight 1
    $w(panes) add [build_outputs .panes.ports.outputs] -weight 1
    set w(locals_pane) [build_locals .panes.ports.locals]
    .panes add $w(panes) -weight 1
    .panes add [build_chrono .panes.chrono] -weight 3
    set w(status) [ttk::label .status -textvariable [namespace current]::note -padding {6 2}]
    grid .bar -sticky ew
    grid .panes -sticky nsew -padx 4
    grid .status -sticky ew
    grid columnconfigure . 0 -weight 1
    grid rowconfigure . 1 -weight 1
    bind_keys
    wm protocol . WM_DELETE_WINDOW [namespace code quit]
    wm title . tessary-sim
    controls
    # No narrower than the tool bar, which would be cut; the panels and
    # the chronogram scroll, so two thirds of the height are enough.
    update idletasks
    wm minsize . [winfo reqwidth .bar] [expr {[winfo reqheight .] * 2 / 3}]
}

proc ::tessary_sim::build_menu {} {
    variable w
    set m [menu .menu -tearoff 0]
    set w(menu) $m
    . configure -menu $m
    $m add cascade -label File -underline 0 -menu [menu $m.file -tearoff 0]
    $m.file add command -label "Open\u2026" -accelerator Ctrl+O -command [namespace code open_dialog]
    $m.file add separator
    $m.file add command -label "Replay scenario\u2026" -command [namespace code replay_scenario]
    $m.file add command -label "Stop replay" -command [namespace code stop_replay]
    $m.file add checkbutton -label "Record scenario\u2026" \
        -variable [namespace current]::recording -command [namespace code record_scenario]
    $m.file add checkbutton -label "Record trace\u2026" \
        -variable [namespace current]::tracing -command [namespace code record_trace]
    $m.file add checkbutton -label "Trace locals" -variable [namespace current]::trace_locals
    $m.file add separator
    $m.file add command -label Quit -accelerator Ctrl+Q -command [namespace code quit]
    $m add cascade -label Simulation -underline 0 -menu [menu $m.sim -tearoff 0]
    $m.sim add command -label Step -accelerator Space -command [namespace code step]
    $m.sim add command -label Run/Pause -accelerator Ctrl+R -command [namespace code toggle_run]
    $m.sim add command -label Reset -command [namespace code reset]
    $m.sim add separator
    $m.sim add cascade -label "On run-time error" -menu [policy_menu $m.sim.policy]
    $m add cascade -label View -underline 0 -menu [menu $m.view -tearoff 0]
    $m.view add checkbutton -label Locals -variable [namespace current]::show_locals \
        -command [namespace code place_locals]
    $m.view add command -label "Wider steps" -accelerator Ctrl++ \
        -command [namespace code {chrono::zoom 1}]
    $m.view add command -label "Narrower steps" -accelerator Ctrl+- \
        -command [namespace code {chrono::zoom -1}]
    foreach menu [list $m.file $m.sim $m.view] {
        $menu configure -postcommand [namespace code menu_states]
    }
}

proc ::tessary_sim::policy_menu {m} {
    variable policies
    menu $m -tearoff 0
    foreach p $policies {
        $m add radiobutton -label $p -value $p -variable [namespace current]::policy \
            -command [namespace code set_policy]
    }
    return $m
}

# Entries that depend on the program: a trace needs a package that records.
proc ::tessary_sim::menu_states {} {
    variable w
    variable obj
    set trace [expr {[can_trace] ? "normal" : "disabled"}]
    $w(menu).file entryconfigure "Record trace\u2026" -state $trace
    $w(menu).file entryconfigure "Trace locals" -state $trace
    foreach entry {"Replay scenario\u2026" "Record scenario\u2026"} {
        $w(menu).file entryconfigure $entry -state [expr {$obj eq "" ? "disabled" : "normal"}]
    }
    controls
}

proc ::tessary_sim::build_toolbar {bar} {
    variable w
    ttk::frame $bar -padding {4 4}
    set w(step) [ttk::button $bar.step -text Step -command [namespace code step]]
    set w(run) [ttk::button $bar.run -text Run -width 7 -command [namespace code toggle_run]]
    set w(reset) [ttk::button $bar.reset -text Reset -command [namespace code reset]]
    ttk::label $bar.every -text Period
    set w(period) [ttk::spinbox $bar.period -from 0 -to 3600000 -increment 50 -width 7 \
                       -command [namespace code {field::commit period}]]
    field::create $w(period) period period [namespace current]::period
    ttk::label $bar.ms -text ms
    set w(counter) [ttk::label $bar.count -textvariable [namespace current]::counter \
                        -style Counter.TLabel -width 14 -anchor center]
    ttk::label $bar.policy_label -text "On error"
    set w(policy) [ttk::menubutton $bar.policy -textvariable [namespace current]::policy -width 8]
    $bar.policy configure -menu [policy_menu $bar.policy.m]
    set w(locals_toggle) [ttk::checkbutton $bar.locals -text Locals -style Toolbutton \
        -variable [namespace current]::show_locals -command [namespace code place_locals]]
    grid $bar.step $bar.run $bar.reset [ttk::separator $bar.s1 -orient vertical] \
        $bar.every $bar.period $bar.ms [ttk::separator $bar.s2 -orient vertical] \
        $bar.count [ttk::frame $bar.fill] $bar.policy_label $bar.policy $bar.locals -padx 3
    grid $bar.s1 $bar.s2 -sticky ns -padx 6
    grid columnconfigure $bar $bar.fill -weight 1
    tooltip::tooltip $bar.step "One step (Space or Return)"
    tooltip::tooltip $bar.run "Step every period until paused (Ctrl+R)"
    tooltip::tooltip $bar.reset "Back to the initial state"
    tooltip::tooltip $bar.policy "What a run-time error does"
}

# A labelled panel with a scrolling area around content.
proc ::tessary_sim::panel {frame title} {
    ttk::labelframe $frame -text $title -padding {4 2}
    set area [scrollutil::scrollarea $frame.area -borderwidth 0]
    grid $area -sticky nsew
    grid columnconfigure $frame 0 -weight 1
    grid rowconfigure $frame 0 -weight 1
    return $area
}

proc ::tessary_sim::build_inputs {frame} {
    variable w
    set area [panel $frame Inputs]
    set sf [scrollutil::scrollableframe $area.sf -fitcontentwidth 1 -height 180 -width 240]
    $area setwidget $sf
    set w(inputs) [$sf contentframe]
    return $frame
}

proc ::tessary_sim::tree {area columns} {
    set tree [ttk::treeview $area.tree -show headings -height 7 -selectmode none \
                  -columns [dict keys $columns]]
    dict for {column width} $columns {
        $tree heading $column -text [string totitle $column] -anchor w
        $tree column $column -width $width -minwidth 40 -stretch [expr {$column eq "value"}]
    }
    foreach {tag colour} {absent #808080 nil #a04800 divbyzero #b00000 abstract #a8a8a8
                          unused #a8a8a8 none #8a8a8a false #b00000} {
        $tree tag configure $tag -foreground $colour
    }
    $area setwidget $tree
    return $tree
}

proc ::tessary_sim::build_outputs {frame} {
    variable w
    set area [panel $frame Outputs]
    set w(outputs) [tree $area {name 110 type 60 value 120}]
    return $frame
}

proc ::tessary_sim::build_locals {frame} {
    variable w
    set area [panel $frame Locals]
    set chart [expr {max(44, [font measure TkHeadingFont Chart] + 18)}]
    set w(locals) [tree $area [list chart $chart name 100 type 60 value 110]]
    $w(locals) column chart -anchor center -minwidth $chart
    $w(locals) heading chart -anchor center
    bind $w(locals) <ButtonRelease-1> [namespace code {locals_click %x %y}]
    tooltip::tooltip $w(locals) "Click a box to draw the local in the chronogram"
    return $frame
}

proc ::tessary_sim::build_chrono {frame} {
    ttk::labelframe $frame -text Chronogram -padding {4 2}
    chrono::build $frame
    return $frame
}

# Space and Return step, but in an entry (where Return commits) and on a
# button (which Space presses); Ctrl+R runs or pauses.
proc ::tessary_sim::bind_keys {} {
    foreach key {<Key-space> <Return> <KP_Enter>} {
        bind . $key [namespace code [list key_step %W $key]]
    }
    bind . <Control-r> [namespace code toggle_run]
    bind . <Control-o> [namespace code open_dialog]
    bind . <Control-q> [namespace code quit]
    bind . <Control-plus> {::tessary_sim::chrono::zoom 1}
    bind . <Control-equal> {::tessary_sim::chrono::zoom 1}
    bind . <Control-minus> {::tessary_sim::chrono::zoom -1}
}

proc ::tessary_sim::key_step {widget key} {
    set class [winfo class $widget]
    if {$class in {TEntry TSpinbox TCombobox Entry Spinbox Text}} return
    if {$key eq "<Key-space>" && $class in {TButton TCheckbutton TRadiobutton TMenubutton}} return
    step
}

proc ::tessary_sim::quit {} {
    variable busy
    if {$busy} return
    close_program
    destroy .
}

# --- Command line ---------------------------------------------------------------

proc ::tessary_sim::main {argv} {
    variable options
    variable usage
    variable policies
    set prefix "[file tail $::argv0]: "
    set words $argv
    if {[catch {cmdline::getoptions argv $options $usage} opts]} {
        if {[llength $argv]} {finish "${prefix}bad option '[lindex $argv 0]'\n$opts" 2}
        if {[lindex $words end] in {-help -?}} {finish $opts 0}
        finish "${prefix}option [lindex $words end] needs a value\n$opts" 2
    }
    if {[llength $argv] > 1} {finish "${prefix}one program at most\n[cmdline::usage $options $usage]" 2}
    set node [dict get $opts node]
    set file [lindex $argv 0]
    if {$node ne ""} {
        package require Tessary::inline 2.0
        if {![tessary::inline::is_node_name $node]} {
            finish "${prefix}[tessary::inline::bad_node_name $node]\n[cmdline::usage $options $usage]" 2
        }
    }
    if {$node ne "" && ($file eq "" || ([file readable $file] && [is_dro $file]))} {
        finish "${prefix}-node goes with an ec program\n[cmdline::usage $options $usage]" 2
    }
    if {[dict get $opts on-error] ni $policies} {
        finish "${prefix}bad policy '[dict get $opts on-error]': [join $policies {, }] expected" 2
    }
    if {![field::valid period [dict get $opts period]]} {
        finish "${prefix}bad period '[dict get $opts period]': milliseconds expected" 2
    }
    if {[dict get $opts dialect] ni {"" kind2 ec}} {
        finish "${prefix}bad dialect '[dict get $opts dialect]': kind2 or ec expected" 2
    }
    variable dialect [dict get $opts dialect]
    variable policy [dict get $opts on-error]
    variable period [dict get $opts period]
    require_packages
    build_ui
    if {[llength $argv]} {open_program [lindex $argv 0] $node}
}

# The packages of the window, loaded once the command line is read (the
# usage and its errors need none of them).
proc ::tessary_sim::require_packages {} {
    package require Tessary 2.0
    package require csv
    package require scrollutil_tile
    package require tooltip
}

# Ends the program with a message: on the standard output for the usage
# asked for, on the standard error for a mistake.
proc ::tessary_sim::finish {message status} {
    puts [expr {$status ? "stderr" : "stdout"}] [string trimright $message]
    exit $status
}

if {[info exists ::argv0] && [file normalize $::argv0] eq [file normalize [info script]]} {
    ::tessary_sim::main $::argv
}
