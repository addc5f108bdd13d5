# The chronogram of the simulator window: drawn by hand on a canvas (see
# tessary-sim.tcl).

# --- The chronogram ---------------------------------------------------------
# A canvas of one row per signal and one column per step, drawing only the
# rows and the steps in view: a bool as a filled band when high and a line
# when low (a property's false steps in red), a number as cells holding its
# value or as a curve scaled to its range in view, and any other status as a
# coloured cell. A step may be narrower than a pixel: the whole run then
# fits, one sample per pixel. The view follows the last step until it is
# scrolled back; the last step's column is marked and resets are dashed
# lines. A click puts the cursor on a step (the arrows move it) and a drag
# zooms to the steps dragged over. Items carry the tags the tests read:
# row<r> for every item of a row, run and run<n> for a run of equal steps
# with the status (valid, nil, ...) and, for a bool, high or low; label for
# the text of a run; cursor and value for the cursor's line and texts.
namespace eval ::tessary_sim::chrono {
    variable c              ;# the rows' canvas
    variable axis           ;# the canvas of the step numbers
    variable hbar           ;# the horizontal scrollbar
    variable first 0        ;# the first step in view
    variable follow 1       ;# the view follows the last step
    variable cell 52.0      ;# width of a step, in pixels (may be less than 1)
    variable cursor ""      ;# the step under the cursor, "" for none
    variable drag ""        ;# x where a drag started
    variable moving ""      ;# the row dragged by its name, "" for none
    variable height 26      ;# height of a row
    variable gutter 120     ;# width of the names' column
    variable names_width 120 ;# the names' part of it (the cursor's values follow)
    variable signals {}     ;# ids of the rows, in order
    variable pending 0      ;# a redraw is scheduled
    variable serial 0       ;# numbers the runs drawn
    variable widest 200.0   ;# the widest step
    variable colours {
        trace #1f4e9a bus #e8eef8 bus_line #5a78a8 text #1a1a1a
        absent #a0a0a0 nil #fde2c4 nil_text #a04800 divbyzero #f7cccc
        divbyzero_text #b00000 other #e4e4e4 other_text #505050
        current #fff1b8 reset #c83232 grid #ececec gutter #f4f4f4 name #1a1a1a
        band #9fb8e0 false #d03030 cursor #e07000 group #5a5a5a drag #d8e4f8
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
    bind $c <ButtonPress-1> [namespace code {press %x %y}]
    bind $c <B1-Motion> [namespace code {motion %x}]
    bind $c <ButtonRelease-1> [namespace code {release %x %y}]
    bind $c <ButtonPress-3> [namespace code {context %x %y %X %Y}]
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

# The rows: signal ids, and group headers as "group:<title>". The names'
# column is as wide as the widest name, up to a limit (longer names are
# elided in the middle), with room for a value at the cursor.
proc ::tessary_sim::chrono::set_signals {ids} {
    variable signals $ids
    variable gutter
    set widest 60
    foreach id $ids {
        set widest [expr {max($widest, [font measure TkDefaultFont [title_of $id]])}]
    }
    variable names_width [expr {min($widest, [::tessary_sim::name_limit]) + 24}]
    redraw
}

proc ::tessary_sim::chrono::value_room {} {
    expr {[font measure TkFixedFont 0000000000] + 8}
}

proc ::tessary_sim::chrono::title_of {id} {
    if {[string match group:* $id]} {return [string range $id 6 end]}
    ::tessary_sim::hist::label $id
}

# The step at x in the rows' canvas, or "" outside the session.
proc ::tessary_sim::chrono::step_at {x} {
    variable gutter
    variable first
    variable cell
    if {$x < $gutter} {return ""}
    set k [expr {$first + int(($x - $gutter) / $cell)}]
    expr {$k < [::tessary_sim::hist::count] ? $k : ""}
}

# A press on a name starts dragging its row (to reorder the rows); on the
# steps, a click or a drag over a range.
proc ::tessary_sim::chrono::press {x {y 0}} {
    variable drag $x
    variable gutter
    variable moving ""
    variable c
    focus $c
    if {$x < $gutter} {
        set drag ""
        set moving [row_at $y]
    }
}

# The signal id of the row at y (window coordinates), or "".
proc ::tessary_sim::chrono::row_at {y} {
    variable c
    variable height
    variable signals
    set id [lindex $signals [expr {int([$c canvasy $y] / $height)}]]
    expr {[string match group:* $id] ? "" : $id}
}

# A row dropped on another takes its place.
proc ::tessary_sim::chrono::drop {y} {
    variable moving
    set id $moving
    set moving ""
    set target [row_at $y]
    if {$id eq "" || $target eq "" || $target eq $id} return
    ::tessary_sim::layout::edit ::tessary_sim::layout::place \
        [::tessary_sim::hist::label $id] [::tessary_sim::hist::label $target]
}

proc ::tessary_sim::chrono::motion {x} {
    variable c
    variable drag
    if {$drag eq ""} return
    $c delete dragged
    $c create rectangle $drag [$c canvasy 0] $x [$c canvasy [winfo height $c]] \
        -fill [colour drag] -outline [colour bus_line] -tags dragged
    $c lower dragged
}

# A click puts the cursor on its step; a drag of more than a few pixels
# zooms to the steps it went over.
proc ::tessary_sim::chrono::release {x {y 0}} {
    variable drag
    variable c
    variable moving
    if {[info exists moving] && $moving ne ""} {
        drop $y
        return
    }
    if {$drag eq ""} return
    set from $drag
    set drag ""
    $c delete dragged
    if {abs($x - $from) < 6} {
        set k [step_at $x]
        if {$k ne ""} {set_cursor $k}
        return
    }
    set k0 [step_at [expr {min($from, $x)}]]
    set k1 [step_at [expr {max($from, $x)}]]
    if {$k0 eq ""} {set k0 [expr {[step_at [expr {$::tessary_sim::chrono::gutter + 1}]]}]}
    if {$k1 eq ""} {set k1 [expr {[::tessary_sim::hist::count] - 1}]}
    if {$k0 ne "" && $k1 ne "" && $k1 >= $k0} {zoom_range $k0 $k1}
}

# The cursor on step k ("" takes it away); the view scrolls to show it.
proc ::tessary_sim::chrono::set_cursor {k} {
    variable cursor
    variable first
    variable follow
    set n [::tessary_sim::hist::count]
    if {$k ne ""} {
        set k [expr {max(0, min($k, $n - 1))}]
        if {$k < 0} {set k ""}
    }
    set cursor $k
    if {$k ne ""} {
        set span [visible_steps]
        if {$k < $first} {
            set first $k
            set follow 0
        } elseif {$k >= $first + $span} {
            set first [expr {$k - $span + 1}]
            set follow [expr {$first + $span >= $n}]
        }
    }
    redraw
    ::tessary_sim::cursor_moved
}

proc ::tessary_sim::chrono::cursor_set {} {
    variable cursor
    expr {$cursor ne ""}
}

proc ::tessary_sim::chrono::clear_cursor {} {
    variable cursor
    if {$cursor eq ""} return
    set cursor ""
    redraw
}

proc ::tessary_sim::chrono::move_cursor {by} {
    variable cursor
    set n [::tessary_sim::hist::count]
    if {!$n} return
    set_cursor [expr {$cursor eq "" ? $n - 1 : $cursor + $by}]
}

# The signal list's menu, on a row's name.
proc ::tessary_sim::chrono::context {x y X Y} {
    variable c
    variable gutter
    variable signals
    variable height
    if {$x >= $gutter} return
    set r [expr {int([$c canvasy $y] / $height)}]
    set id [lindex $signals $r]
    if {$id eq "" || [string match group:* $id]} return
    ::tessary_sim::layout::row_menu $id $X $Y
}

proc ::tessary_sim::chrono::visible_steps {} {
    variable c
    variable cell
    variable gutter
    expr {max(1, int(([winfo width $c] - $gutter) / $cell))}
}

proc ::tessary_sim::chrono::room {} {
    variable c
    variable gutter
    expr {max(1, [winfo width $c] - $gutter)}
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
        moveto {set first [expr {int(round([lindex $args 1] * $n))}]}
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

# Wider or narrower steps, by 1.5 a time; the view keeps its last step. The
# narrowest shows the whole session.
proc ::tessary_sim::chrono::zoom {by} {
    variable cell
    variable widest
    variable first
    set last [expr {$first + [visible_steps]}]
    set narrowest [expr {min(16.0, double([room]) / max(1, [::tessary_sim::hist::count]))}]
    set cell [expr {max($narrowest, min($widest, $cell * pow(1.5, $by)))}]
    set first [expr {$last - [visible_steps]}]
    redraw
}

# The whole session in view.
proc ::tessary_sim::chrono::zoom_fit {} {
    variable cell
    variable first 0
    variable follow 1
    set cell [expr {min(52.0, double([room]) / max(1, [::tessary_sim::hist::count]))}]
    redraw
    ::tessary_sim::say "zoomed to fit [::tessary_sim::hist::count] steps"
}

# Steps k0 .. k1 (indices in the session) fill the view.
proc ::tessary_sim::chrono::zoom_range {k0 k1} {
    variable cell
    variable first $k0
    variable follow 0
    variable widest
    set cell [expr {min($widest, double([room]) / ($k1 - $k0 + 1))}]
    redraw
    ::tessary_sim::say "zoomed to steps [::tessary_sim::hist::number $k0]\u2013[::tessary_sim::hist::number $k1]"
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
    variable gutter
    variable names_width
    variable cursor
    set gutter [expr {$names_width + ($cursor eq "" ? 0 : [value_room])}]
    clamp
    $c delete all
    $axis delete all
    set width [winfo width $c]
    $c configure -scrollregion [list 0 0 $width [expr {$height * [llength $signals]}]]
    set count [expr {min([visible_steps], [::tessary_sim::hist::count] - $first)}]
    draw_marks $count
    lassign [rows_in_view] top bottom
    for {set r $top} {$r <= $bottom && $r < [llength $signals]} {incr r} {
        set id [lindex $signals $r]
        if {[string match group:* $id]} {
            draw_group $r [string range $id 6 end]
        } else {
            draw_row $r $id $count
        }
    }
    draw_cursor
    draw_axis $count
    scrollbar
}

# The stride of the samples drawn: 1 while a step is a pixel wide or more.
proc ::tessary_sim::chrono::stride {} {
    variable cell
    expr {$cell >= 1 ? 1 : int(ceil(1.0 / $cell))}
}

proc ::tessary_sim::chrono::draw_group {r title} {
    variable c
    variable height
    set top [expr {$r * $height}]
    $c create text 6 [expr {$top + $height / 2}] -text $title -anchor w \
        -fill [colour group] -font TkHeadingFont -tags [list group row$r]
    $c create line 0 [expr {$top + $height - 2}] [winfo width $c] [expr {$top + $height - 2}] \
        -fill [colour bus_line] -tags row$r
}

# The cursor's line and each row's value there, beside its name.
proc ::tessary_sim::chrono::draw_cursor {} {
    variable c
    variable cursor
    variable cell
    variable gutter
    variable signals
    variable height
    variable first
    if {$cursor eq ""} return
    if {$cursor >= $first && $cursor < $first + [visible_steps]} {
        set x [expr {[x_of $cursor] + max(1, $cell / 2)}]
        $c create line $x 0 $x [expr {max([winfo height $c], $height * [llength $signals])}] \
            -fill [colour cursor] -width 2 -tags cursor
    }
    lassign [rows_in_view] top bottom
    set x [expr {$gutter - 6}]
    for {set r $top} {$r <= $bottom && $r < [llength $signals]} {incr r} {
        set id [lindex $signals $r]
        if {[string match group:* $id]} continue
        lassign [::tessary_sim::hist::at $id $cursor] status value
        set kind [::tessary_sim::hist::kind $id]
        set text [expr {$status eq "valid" ? [text_of $kind $value] : [::tessary_sim::status_text $status]}]
        $c create text $x [expr {$r * $height + $height / 2}] -text $text -anchor e \
            -font TkFixedFont -fill [colour cursor] -tags [list value row$r]
    }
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
        $c create rectangle $x 0 [expr {$x + max(1, $cell)}] $bottom -fill [colour current] \
            -outline "" -tags current
    }
    foreach k $::tessary_sim::hist::resets {
        if {$k > $first && $k < $first + $count} {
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
    set by [expr {$every > 1 && [llength $::tessary_sim::hist::resets] <= 1 ? $every : 1}]
    set start [expr {$first + ($by - ($first + 1) % $by) % $by}]
    set last_label [expr {[::tessary_sim::hist::count] - 1}]
    if {$by > 1 && $last_label >= $first && $last_label < $first + $count} {
        $axis create text [expr {[x_of $last_label] + $cell / 2}] $y \
            -text [::tessary_sim::hist::number $last_label] -font TkHeadingFont \
            -tags {number current}
    }
    for {set k $start} {$k < $first + $count} {incr k $by} {
        if {$by > 1 && $k == $last_label} continue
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
    foreach every {1 2 5 10 20 50 100 200 500 1000 2000 5000 10000 20000 50000 100000 1000000} {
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
    set label [::tessary_sim::hist::label $id]
    set room [expr {$gutter - 16 - ($::tessary_sim::chrono::cursor eq "" ? 0 : [value_room])}]
    $c create text 8 [expr {$top + $height / 2}] -text [::tessary_sim::elide $label $room] \
        -anchor w -fill [colour name] -font TkDefaultFont -tags [list name row$r]
    set stride [stride]
    lassign [::tessary_sim::hist::range $id $first $count $stride] statuses values
    set kind [::tessary_sim::hist::kind $id]
    set property [::tessary_sim::layout::is_property $label]
    set curve [expr {$kind ne "bool" && [::tessary_sim::layout::is_curve $label]}]
    set level ""
    if {$curve} {draw_curve $r $top $statuses $values $stride $count}
    foreach run [runs $statuses $values $kind $stride $count] {
        lassign $run from to status value
        if {$curve && $status eq "valid"} continue
        set level [draw_run $r $top $kind [expr {$first + $from}] [expr {$first + $to}] \
                       $status $value $level $property]
    }
}

# The runs of equal samples of a row: {from to status value}, by position
# in steps from the first in view (a sample stands for stride steps).
proc ::tessary_sim::chrono::runs {statuses values kind {stride 1} {count ""}} {
    if {$count eq ""} {set count [llength $statuses]}
    set runs {}
    set from 0
    set k 0
    set previous [list [lindex $statuses 0] [lindex $values 0]]
    foreach status $statuses value $values {
        if {$status ne [lindex $previous 0] || $value ne [lindex $previous 1]} {
            lappend runs [run_of $from [expr {$k - 1}] {*}$previous $kind]
            set from $k
            set previous [list $status $value]
        }
        incr k $stride
    }
    if {[llength $statuses]} {
        lappend runs [run_of $from [expr {min($k, $count) - 1}] {*}$previous $kind]
    }
    return $runs
}

# A run {from to status text}: the text of a valid value, else "".
proc ::tessary_sim::chrono::run_of {from to status value kind} {
    list $from $to $status [expr {$status eq "valid" ? [text_of $kind $value] : ""}]
}

# A number as a line through its valid samples, scaled to their range in
# view; the other statuses are drawn as cells over it.
proc ::tessary_sim::chrono::draw_curve {r top statuses values stride count} {
    variable c
    variable height
    variable first
    variable cell
    set valid {}
    foreach status $statuses value $values {
        if {$status eq "valid"} {lappend valid $value}
    }
    if {![llength $valid]} return
    set sorted [lsort -real $valid]
    set low [lindex $sorted 0]
    set high [lindex $sorted end]
    set span [expr {$high > $low ? double($high - $low) : 1.0}]
    set y0 [expr {$top + $height - 5}]
    set h [expr {$height - 10}]
    set points {}
    set k 0
    foreach status $statuses value $values {
        if {$status eq "valid"} {
            set x0 [x_of [expr {$first + $k}]]
            set x1 [x_of [expr {$first + min($k + $stride, $count)}]]
            set y [expr {$y0 - ($value - $low) / $span * $h}]
            lappend points $x0 $y $x1 $y
        } elseif {[llength $points] >= 4} {
            $c create line {*}$points -fill [colour trace] -width 2 -tags [list row$r curve]
            set points {}
        } else {
            set points {}
        }
        incr k $stride
    }
    if {[llength $points] >= 4} {
        $c create line {*}$points -fill [colour trace] -width 2 -tags [list row$r curve]
    }
    $c create text [expr {[x_of $first] + 2}] [expr {$top + 2}] -anchor nw -font TkSmallCaptionFont \
        -fill [colour absent] -text "[text_of real $low] \u2013 [text_of real $high]" \
        -tags [list row$r curve range]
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
proc ::tessary_sim::chrono::draw_run {r top kind from to status value level {property 0}} {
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
        return [draw_level $r $top $x0 $x1 $value $level $tags $property]
    }
    draw_cell $top $x0 $x1 $status $value $tags
    return ""
}

# A high bool is a band filled from its high level to its low one, a low
# bool the low line alone; rows keep a blank margin apart. A property's
# false steps are a red band.
proc ::tessary_sim::chrono::draw_level {r top x0 x1 value level tags {property 0}} {
    variable c
    variable height
    set high [expr {$top + 5}]
    set low [expr {$top + $height - 6}]
    set x1 [expr {max($x1, $x0 + 1)}]
    if {$value} {
        $c create rectangle $x0 $high $x1 $low -fill [colour band] -outline "" \
            -tags [linsert $tags end high]
        $c create line $x0 $low $x0 $high $x1 $high -fill [colour trace] -width 2 \
            -tags [linsert $tags end high]
    } elseif {$property} {
        $c create rectangle $x0 $high $x1 $low -fill [colour false] -outline "" \
            -tags [linsert $tags end low false]
    } else {
        set points [list $x0 $low $x1 $low]
        if {$level ne "" && $level != $value} {set points [list $x0 $high {*}$points]}
        $c create line {*}$points -fill [colour trace] -width 2 -tags [linsert $tags end low]
    }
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
