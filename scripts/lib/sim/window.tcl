# The simulator window itself: menus, tool bar, panels' frames, keys (see
# tessary-sim.tcl).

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
    # No narrower than the tool bar's widest group (the bar wraps); the
    # panels and the chronogram scroll, so two thirds of the height are
    # enough.
    update idletasks
    set widest 0
    foreach group $w(groups) {set widest [expr {max($widest, [winfo reqwidth $group])}]}
    wm minsize . [expr {$widest + 16}] [expr {[winfo reqheight .] * 2 / 3}]
}

proc ::tessary_sim::build_menu {} {
    variable w
    set m [menu .menu -tearoff 0]
    set w(menu) $m
    . configure -menu $m
    $m add cascade -label File -underline 0 -menu [menu $m.file -tearoff 0]
    $m.file add command -label "Open\u2026" -accelerator Ctrl+O -command [namespace code open_dialog]
    $m.file add command -label Reload -accelerator Ctrl+L -command [namespace code reload]
    $m.file add command -label "Save layout" -command [namespace code save_layout]
    $m.file add command -label "Export chronogram as PostScript\u2026" \
        -command [namespace code {export ps}]
    $m.file add command -label "Export chronogram as PNG\u2026" -command [namespace code {export png}]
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
    $m.view add command -label "Zoom to fit" -accelerator Ctrl+0 \
        -command [namespace code chrono::zoom_fit]
    $m.view add separator
    $m.view add checkbutton -label "Group signals" -variable [namespace current]::layout::grouped \
        -command [namespace code chart_signals]
    $m.view add command -label "Show every signal" -command [namespace code show_all_signals]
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

# The tool bar: groups of controls that wrap to further rows when the
# window is narrower than the bar; the filter field is its last group.
proc ::tessary_sim::build_toolbar {bar} {
    variable w
    ttk::frame $bar -padding {4 4}
    set g [ttk::frame $bar.run_group]
    set w(step) [ttk::button $g.step -text Step -command [namespace code step]]
    set w(run) [ttk::button $g.run -text Run -width 7 -command [namespace code toggle_run]]
    set w(reset) [ttk::button $g.reset -text Reset -command [namespace code reset]]
    pack $g.step $g.run $g.reset -side left -padx 3
    set g [ttk::frame $bar.period_group]
    ttk::label $g.every -text Period
    set w(period) [ttk::spinbox $g.period -from 0 -to 3600000 -increment 50 -width 7 \
                       -command [namespace code {field::commit period}]]
    field::create $w(period) period period [namespace current]::period
    ttk::label $g.ms -text ms
    pack $g.every $g.period $g.ms -side left -padx 3
    set g [ttk::frame $bar.count_group]
    set w(counter) [ttk::label $g.count -textvariable [namespace current]::counter \
                        -style Counter.TLabel -width 14 -anchor center]
    pack $g.count -padx 3
    set g [ttk::frame $bar.policy_group]
    ttk::label $g.policy_label -text "On error"
    set w(policy) [ttk::menubutton $g.policy -textvariable [namespace current]::policy -width 8]
    $g.policy configure -menu [policy_menu $g.policy.m]
    set w(locals_toggle) [ttk::checkbutton $g.locals -text Locals -style Toolbutton \
        -variable [namespace current]::show_locals -command [namespace code place_locals]]
    pack $g.policy_label $g.policy $g.locals -side left -padx 3
    set g [ttk::frame $bar.view_group]
    set w(fit) [ttk::button $g.fit -text "Zoom to fit" -command [namespace code chrono::zoom_fit]]
    ttk::label $g.filter_label -text Filter
    set w(filter) [ttk::entry $g.filter -width 16 -textvariable [namespace current]::filter]
    trace add variable [namespace current]::filter write [namespace code apply_filter]
    pack $g.fit $g.filter_label $g.filter -side left -padx 3
    set w(groups) [list $bar.run_group $bar.period_group $bar.count_group $bar.policy_group \
                       $bar.view_group]
    tooltip::tooltip $w(step) "One step (Space or Return)"
    tooltip::tooltip $w(run) "Step every period until paused (Ctrl+R)"
    tooltip::tooltip $w(reset) "Back to the initial state"
    tooltip::tooltip $w(policy) "What a run-time error does"
    tooltip::tooltip $w(fit) "The whole run in view (Ctrl+0); drag over the chronogram to zoom to steps"
    tooltip::tooltip $w(filter) "Show the ports and locals whose name holds this text"
    bind $bar <Configure> [namespace code {flow_toolbar %w}]
    flow_toolbar 0
}

# Places the tool bar's groups left to right, starting a row where the
# next group would not fit in width pixels (0: one row).
proc ::tessary_sim::flow_toolbar {width} {
    variable w
    variable flowed
    set rows {}
    set row {}
    set used 0
    foreach group $w(groups) {
        set need [expr {[winfo reqwidth $group] + 12}]
        if {$width > 0 && [llength $row] && $used + $need > $width - 8} {
            lappend rows $row
            set row {}
            set used 0
        }
        lappend row $group
        incr used $need
    }
    lappend rows $row
    if {[info exists flowed] && $flowed eq $rows} return
    set flowed $rows
    grid forget {*}$w(groups)
    set r 0
    foreach row $rows {
        set c 0
        foreach group $row {
            grid $group -row $r -column $c -sticky w -padx 3 -pady 1
            incr c
        }
        incr r
    }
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
    set sf [scrollutil::scrollableframe $area.sf -fitcontentwidth 0 -height 180 -width 240]
    $area setwidget $sf
    set w(inputs_sf) $sf
    set w(inputs) [$sf contentframe]
    return $frame
}

proc ::tessary_sim::tree {area columns} {
    # The name column holds the full name (the code reads it), the shown
    # column the name as displayed, elided when long.
    set names [dict keys $columns]
    set tree [ttk::treeview $area.tree -show headings -height 7 -selectmode none \
                  -columns [concat $names shown] \
                  -displaycolumns [lmap c $names {expr {$c eq "name" ? "shown" : $c}}]]
    dict set columns shown [dict get $columns name]
    dict for {column width} $columns {
        $tree heading $column -text [string totitle $column] -anchor w
        $tree column $column -width $width -minwidth 40 -stretch [expr {$column eq "value"}]
    }
    $tree heading shown -text Name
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
    bind . <Control-Key-0> {::tessary_sim::chrono::zoom_fit}
    bind . <Control-l> [namespace code reload]
    foreach {key by} {<Left> -1 <Right> 1} {
        bind . $key [namespace code [list key_cursor %W $by]]
    }
    bind . <Escape> [namespace code {key_cursor %W ""}]
}

proc ::tessary_sim::key_step {widget key} {
    set class [winfo class $widget]
    if {$class in {TEntry TSpinbox TCombobox Entry Spinbox Text}} return
    if {$key eq "<Key-space>" && $class in {TButton TCheckbutton TRadiobutton TMenubutton}} return
    step
}

# Left and right move the chronogram's cursor, Escape takes it away; not in
# a field, where they move the insertion point.
proc ::tessary_sim::key_cursor {widget by} {
    if {[winfo class $widget] in {TEntry TSpinbox TCombobox Entry Spinbox Text}} return
    if {$by eq ""} {
        chrono::clear_cursor
        show_state
        say "cursor removed"
    } else {
        chrono::move_cursor $by
    }
}

proc ::tessary_sim::show_all_signals {} {
    set layout::hidden {}
    chart_signals
}

proc ::tessary_sim::save_layout {} {
    variable path
    if {$path eq ""} return
    if {[catch {layout::write $path} file]} {
        tk_messageBox -parent . -icon error -title tessary-sim -message "Cannot save the layout" \
            -detail $file
        return
    }
    say "layout saved to [file tail $file]"
}

# The chronogram, as shown, written as PostScript (the canvas's own) or as
# PNG (through the Img package, which grabs the window).
proc ::tessary_sim::export {format} {
    variable obj
    if {$obj eq ""} return
    set types [dict get {ps {{{PostScript} {.ps}}} png {{{PNG images} {.png}}}} $format]
    set file [tk_getSaveFile -parent . -title "Export the chronogram" \
                  -defaultextension .$format -filetypes $types]
    if {$file eq ""} return
    if {[catch {export_to $format $file} message]} {
        tk_messageBox -parent . -icon error -title tessary-sim -message "Cannot export the chronogram" \
            -detail $message
        return
    }
    say "chronogram written to [file tail $file]"
}

proc ::tessary_sim::export_to {format file} {
    set c $chrono::c
    update idletasks
    if {$format eq "ps"} {
        $c postscript -file $file -colormode color -x 0 -y [$c canvasy 0] \
            -width [winfo width $c] -height [winfo height $c]
        return
    }
    package require Img
    set image [image create photo -format window -data $c]
    try {
        $image write $file -format png
    } finally {
        image delete $image
    }
}

proc ::tessary_sim::quit {} {
    variable busy
    if {$busy} return
    close_program
    destroy .
}
