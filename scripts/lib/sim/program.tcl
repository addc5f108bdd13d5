# The program shown by the simulator window: loading, connecting, opening
# and closing (see tessary-sim.tcl).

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
# An ec program is loaded with its ports of a declared type held as locals
# (an input holds a constant): they are listed after the other ports, greyed,
# and the rest steps. A DRO with such ports cannot step.
proc ::tessary_sim::load {path} {
    variable serial
    set o [namespace current]::program[incr serial]
    set kind [expr {[file readable $path] && [is_dro $path] ? "dro" : "ec"}]
    if {$kind eq "ec"} {
        # -observe all has every local computed at every step, so that the
        # history holds them all, those no output needs included.
        ecload $o $path -hold -observe all
    } else {
        droload $o $path
    }
    set d [dict create obj $o kind $kind inputs [ports $o in] outputs [ports $o out] \
               hidden {} steppable 1]
    dict for {name port} [$o held] {
        set side [expr {[dict exists $port value] ? "inputs" : "outputs"}]
        dict lappend d $side [dict create name $name type [dict get $port type] kind "" \
            held [expr {$side eq "inputs" ? [dict get $port value] : ""}]]
        dict lappend d hidden $name
    }
    foreach port [concat [dict get $d inputs] [dict get $d outputs]] {
        if {[dict get $port kind] eq "" && [dict get $port name] ni [dict get $d hidden]} {
            dict set d steppable 0
        }
    }
    return $d
}

# Connects the object's ports by name to the variables of the window's
# ports.
proc ::tessary_sim::connect {} {
    variable obj
    foreach side {in out} list {inputs outputs} {
        variable $list
        set index {}
        set i 0
        foreach port [set $list] {dict set index [dict get $port name] $i; incr i}
        for {set k 0} {$k < [$obj nb_${side}s]} {incr k} {
            set name [$obj ${side}_name $k]
            set var [namespace current]::${side}::[dict get $index $name]
            $obj add_$side $var [kind_of [$obj ${side}_type $k]]
        }
    }
}

# Opens path in place of the program shown; with a node, the node calls of
# that node expanded by trellic -inline first ("-": trellic's choice, taken
# for a program in kind2's language and for an ec program of several nodes
# or with properties). A load error, or trellic's refusal, is shown in a
# message box and the window keeps its program. 1 when opened.
proc ::tessary_sim::open_program {path {node ""} {keep 0}} {
    variable dialect
    variable source_map
    set asked $node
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
    set named {}
    if {!$failed && ![is_dro $source]} {
        package require Tessary::properties 2.0
        set named [dict keys [tessary::properties::lines $source]]
    }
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
    # A reload decides again, from the file as it is then.
    variable opened_node $asked
    set layout::properties $named
    adopt $path $loaded $keep
    return 1
}

# Loads the program's file again, keeping the layout of the chronogram: the
# signals that remain keep their place. A load error keeps the program
# shown, as Open does.
proc ::tessary_sim::reload {} {
    variable path
    variable opened_node
    variable obj
    if {$obj eq "" || $path eq ""} return
    if {[open_program $path $opened_node 1]} {say "reloaded [file tail $path]"}
}

# -watch: the file's modification time is looked at every second, and the
# program reloaded when it changes.
proc ::tessary_sim::start_watch {} {
    variable watch
    after cancel $watch
    set watch [after 1000 [namespace code watch_tick]]
}

proc ::tessary_sim::watch_tick {} {
    variable path
    variable mtime
    variable busy
    if {$path ne "" && !$busy && ![catch {file mtime $path} now] && $now != $mtime} {
        set mtime $now
        reload
    }
    start_watch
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

proc ::tessary_sim::adopt {file loaded {keep 0}} {
    variable obj
    variable policy
    variable steppable
    variable path $file
    variable charted {}
    variable mtime
    catch {set mtime [file mtime $file]}
    foreach key {obj kind inputs outputs hidden steppable} {
        set [namespace current]::$key [dict get $loaded $key]
    }
    if {$steppable} {
        connect
        $obj on_error $policy
    }
    show_program $keep
}

# Rebuilds every panel for the program, with a history that starts here.
proc ::tessary_sim::show_program {{keep 0}} {
    variable obj
    variable path
    variable kind
    variable count 0
    wm title . "[$obj name] \u2014 [file tail $path] \u2014 tessary-sim"
    input_rows
    output_rows
    local_rows
    place_locals
    start_history $keep
    show_count
    show_state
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
