# The panels of the simulator window: inputs, outputs and locals (see
# tessary-sim.tcl).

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
    set name [dict get $port name]
    ttk::label $f.name$i -text [elide $name [name_limit]] -style $style
    tooltip::tooltip $f.name$i "$name : [dict get $port type]"
    ttk::label $f.type$i -text [dict get $port type] -style Greyed.TLabel
    grid $f.name$i $f.type$i [editor $f.edit$i $i $port] -sticky w -padx {4 8} -pady 2
    grid configure $f.edit$i -sticky ew
}

# The widest a name is shown, in pixels: longer names are elided.
proc ::tessary_sim::name_limit {} {
    font measure TkDefaultFont [string repeat n 26]
}

# text as shown in width pixels: whole when it fits, else its start and its
# end around an ellipsis.
proc ::tessary_sim::elide {text width {font TkDefaultFont}} {
    if {[font measure $font $text] <= $width} {return $text}
    set n [string length $text]
    for {set keep [expr {$n - 1}]} {$keep > 1} {incr keep -1} {
        set head [expr {($keep + 1) / 2}]
        set cut "[string range $text 0 [expr {$head - 1}]]\u2026[string range $text end-[expr {$keep - $head - 1}] end]"
        if {[font measure $font $cut] <= $width} {return $cut}
    }
    return "\u2026"
}

# The name column of a table as wide as its longest name, up to the limit;
# each elided name has its full text and type in a tooltip.
proc ::tessary_sim::fit_names {tree names} {
    set widest [font measure TkHeadingFont Name]
    foreach name $names {set widest [expr {max($widest, [font measure TkDefaultFont $name])}]}
    $tree column shown -width [expr {min($widest, [name_limit]) + 16}]
}

proc ::tessary_sim::name_cell {tree item name type} {
    set shown [elide $name [name_limit]]
    tooltip::tooltip $tree -items $item "$name : $type"
    return $shown
}

# --- The filter -----------------------------------------------------------------
# The text of the filter field keeps the rows whose name holds it (any
# case) in the three panels.

proc ::tessary_sim::filter_match {name} {
    variable filter
    expr {$filter eq "" || [string first [string tolower $filter] [string tolower $name]] >= 0}
}

proc ::tessary_sim::apply_filter {args} {
    variable w
    variable inputs
    set f $w(inputs)
    set i 0
    foreach port $inputs {
        if {[winfo exists $f.name$i]} {
            set widgets [list $f.name$i $f.type$i $f.edit$i]
            if {[filter_match [dict get $port name]]} {grid {*}$widgets} else {grid remove {*}$widgets}
        }
        incr i
    }
    foreach tree [list $w(outputs) $w(locals)] {
        variable rows_of
        if {![info exists rows_of($tree)]} continue
        set at 0
        foreach {item name} $rows_of($tree) {
            if {[filter_match $name]} {
                $tree move $item {} $at
                incr at
            } else {
                $tree detach $item
            }
        }
    }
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
    variable rows_of
    set tree $w(outputs)
    $tree delete [$tree children {}]
    set rows_of($tree) {}
    set j 0
    foreach port $outputs {
        set tag [expr {[dict get $port kind] eq "" ? "abstract" : "none"}]
        set name [dict get $port name]
        $tree insert {} end -id o$j -values [list $name [dict get $port type] \
            [expr {$tag eq "abstract" ? "not shown" : "\u2014"}]] -tags $tag
        $tree set o$j shown [name_cell $tree o$j $name [dict get $port type]]
        lappend rows_of($tree) o$j $name
        incr j
    }
    fit_names $tree [lmap port $outputs {dict get $port name}]
    apply_filter
}

# The shown text of a status that is not valid.
proc ::tessary_sim::status_text {status} {
    dict get {absent absent nil nil divbyzero "division by zero" unused unused
              false false none "\u2014"} $status
}

# Values and statuses of the outputs after a committed step.
proc ::tessary_sim::show_outputs {statuses} {
    variable w
    if {[chrono::cursor_set]} return
    foreach j [connectable outputs] {
        set name [dict get [lindex [set [namespace current]::outputs] $j] name]
        set status [dict get $statuses $name]
        if {$status eq "valid" && ![info exists out::$j]} {set status none}
        set text [expr {$status eq "valid" ? [set out::$j] : [status_text $status]}]
        $w(outputs) set o$j value $text
        $w(outputs) item o$j -tags $status
    }
}

# Every table as the program's state is now: after opening and after a
# reset, as after a step.
proc ::tessary_sim::show_state {} {
    variable obj
    variable steppable
    if {$obj eq ""} return
    chrono::clear_cursor
    if {$steppable && ![catch {$obj statuses} statuses]} {show_outputs $statuses}
    show_locals
}

# The cursor moved: the tables show the values at its step, or the
# program's state when it is gone.
proc ::tessary_sim::cursor_moved {} {
    variable w
    variable ids
    variable locals
    set k $chrono::cursor
    if {$k eq ""} {
        show_state
        return
    }
    foreach j [connectable outputs] {
        set name [dict get [lindex [set [namespace current]::outputs] $j] name]
        show_at $w(outputs) o$j out$j $k
    }
    dict for {name item} $locals {
        if {[dict exists $ids $name]} {show_at $w(locals) $item loc:$name $k}
    }
    say "cursor at step [hist::number $k] (Escape: back to the last step)"
}

proc ::tessary_sim::show_at {tree item id k} {
    lassign [hist::at $id $k] status value
    set text [expr {$status eq "valid" ? [chrono::text_of [hist::kind $id] $value] : [status_text $status]}]
    $tree set $item value $text
    $tree item $item -tags [expr {$status eq "valid" && $value eq "0" && [layout::is_property [hist::label $id]] ? "false" : $status}]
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
    variable rows_of
    set tree $w(locals)
    $tree delete [$tree children {}]
    set rows_of($tree) {}
    set k 0
    set all [program_locals]
    dict for {name info} $all {
        dict set locals $name l$k
        $tree insert {} end -id l$k -values [list "" $name [dict get $info type] \
            [status_text none]] -tags none
        $tree set l$k shown [name_cell $tree l$k $name [dict get $info type]]
        lappend rows_of($tree) l$k $name
        incr k
    }
    fit_names $tree [dict keys $all]
    show_chart_marks
    apply_filter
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
    if {!$show_locals || [chrono::cursor_set]} return
    set all [program_locals]
    dict for {name info} $all {
        if {![dict exists $locals $name]} continue
        set status [dict get $info status]
        set text [expr {$status eq "valid" ? [dict get $info value] : [status_text $status]}]
        if {$status eq "valid" && [kind_of [dict get $info type]] eq ""} {
            # A value of an abstract type has no text: its status alone.
            lassign {valid abstract} text status
        }
        if {$status eq "valid" && $text eq "0" && [layout::is_property $name]} {set status false}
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
    layout::set_hidden $name [expr {$name in $charted}]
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
