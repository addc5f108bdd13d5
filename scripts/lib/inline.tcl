# Tessary::inline: the shipped scripts' -node option. A program of several
# nodes goes through trellic -inline, which expands the node calls of one
# node into the single node that ecload reads. A program in kind2's
# language (a .lus file, or the dialect kind2 named) is read with
# trellic -kind2.
# The expanded text carries its source map in comments: the package reads
# it back to put the simulator's messages (assertion numbers, lines of the
# expanded text) in the terms of the source.
package require Tcl 8.6
package provide Tessary::inline 2.0

namespace eval ::tessary::inline {
    # This file's folder: build/lib in the build tree,
    # <prefix>/lib/tcltk/tessary2.0 once installed.
    variable here [file dirname [file normalize [info script]]]
}

# trellic, in the bin folder beside the package's folder.
proc ::tessary::inline::trellic {} {
    variable here
    foreach bin [list [file join $here .. bin] [file join $here .. .. .. bin]] {
        set path [file normalize [file join $bin trellic]]
        if {[file executable $path] && ![file isdirectory $path]} { return $path }
    }
    return -code error "trellic not found beside the package ($here)"
}

# 1 when name can be a node of an ec program: an identifier (letters,
# digits, _), qualified or not. Only such a name is handed to trellic, so
# that no value from the command line can reach exec as a redirection
# (">file", "<file", "|", "2>@1") or as one of trellic's own options.
proc ::tessary::inline::is_node_name {name} {
    regexp {^[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)?$} $name
}

# The message of a -node value that is not a node name, for the scripts'
# usage errors.
proc ::tessary::inline::bad_node_name {name} {
    return "-node needs a node name (letters, digits, _), not '$name'"
}

# The dialect of `file`: kind2 for a name ending in .lus, else ec.
proc ::tessary::inline::dialect_of {file} {
    expr {[string match -nocase *.lus $file] ? "kind2" : "ec"}
}

# trellic's options that read `file` in `dialect` (empty: by the file's name).
proc ::tessary::inline::options {file {dialect {}}} {
    if {$dialect eq ""} { set dialect [dialect_of $file] }
    if {$dialect ni {kind2 ec}} {
        return -code error -errorcode [list TESSARY INLINE dialect] \
            "unknown dialect '$dialect': kind2 or ec"
    }
    expr {$dialect eq "kind2" ? [list -kind2 -inline] : [list -inline]}
}

# Expands the node calls of `node` in `file`, read in `dialect` (kind2 or
# ec; by default, by the file's name); node "-" lets trellic choose the
# node that holds --%MAIN, or the file's only node. Returns the name of a
# temporary file that holds the result, which the caller deletes once it
# is loaded. Fails with trellic's own message (its standard error) when
# trellic refuses the program; what trellic warns of on success goes to
# the standard error. Every word given to exec is a checked name, "-" or
# an absolute path, which no redirection starts with.
proc ::tessary::inline::expand {file node {dialect {}}} {
    if {$node ne "-" && ![is_node_name $node]} {
        set message [bad_node_name $node]
        return -code error -errorcode [list TESSARY INLINE $message] $message
    }
    set how [options $file $dialect]
    set trellic [trellic]
    close [file tempfile output tessary-inline.ec]
    close [file tempfile diagnostics tessary-inline.err]
    set failed [catch {
        exec -ignorestderr -- $trellic {*}$how $node [file normalize $file] \
            >$output 2>$diagnostics
    } message options]
    set channel [open $diagnostics]
    set said [string trimright [read $channel] \n]
    close $channel
    file delete -force $diagnostics
    if {$failed} {
        file delete -force $output
        if {[lindex [dict get $options -errorcode] 0] ne "CHILDSTATUS" || $said eq ""} {
            set said $message
        }
        return -code error -errorcode [list TESSARY INLINE $said] $said
    }
    if {$said ne ""} { puts stderr $said }
    return $output
}

# Whether a program read from `path` goes through trellic -inline when no
# node is named: it declares several nodes (a line that starts with
# "node"), or it states properties (--%PROPERTY), which become flows.
proc ::tessary::inline::wanted {path} {
    if {[catch {open [file normalize $path]} channel]} { return 0 }
    fconfigure $channel -translation binary
    set text [read $channel]
    close $channel
    expr {[regexp -all -line {^\s*node\s} $text] > 1
          || [regexp -line {^\s*--%PROPERTY\s} $text]}
}

# The nodes an ec file declares, in order, and the one whose body holds
# --%MAIN ("" for none): {names main}. Read from the text (a line that
# starts with "node NAME"), for a chooser; trellic decides when it expands.
proc ::tessary::inline::nodes {path} {
    if {[catch {open [file normalize $path]} channel]} { return {{} {}} }
    fconfigure $channel -translation binary
    set text [read $channel]
    close $channel
    set names {}
    set main ""
    foreach line [split $text \n] {
        if {[regexp {^\s*node\s+([A-Za-z_][A-Za-z_0-9]*)} $line -> name]} {
            lappend names $name
        } elseif {[llength $names] && $main eq "" && [regexp -- {--%MAIN\M} $line]} {
            set main [lindex $names end]
        }
    }
    list $names $main
}

# The source map of an expanded program (the file expand returned), as a
# dict: `root` the expanded node; `instances`, instance number -> {node
# line caller}; `assertions`, assertion number -> its place ("line 27,
# node mutex called at line 40"); `lines`, line of the expanded text ->
# line of the source (lines of the body only).
proc ::tessary::inline::source_map {path} {
    set map [dict create root "" instances {} assertions {} lines {}]
    if {[catch {open [file normalize $path]} channel]} { return $map }
    set number 0
    set let 0
    while {[gets $channel line] >= 0} {
        incr number
        if {[regexp {^node (\S+) \($} $line -> root]} {
            dict set map root $root
        } elseif {$line eq "let" && !$let} {
            set let $number
        } elseif {[regexp {^   -- _i(\d+)_\S*: node (\S+), called at line (\S+) from node (\S+)$} \
                       $line -> k node at caller]} {
            dict set map instances $k [list $node $at $caller]
        } elseif {[regexp {^   -- assertion (\d+): (.*)$} $line -> k place]} {
            dict set map assertions $k $place
        } elseif {[regexp {^-- lines:(.*)$} $line -> lines]} {
            set k $let
            foreach source $lines { dict set map lines [incr k] $source }
        }
    }
    close $channel
    return $map
}

# The place of assertion k in the source ("line 27, in node mutex called
# at line 40"), or "" when the map does not know it.
proc ::tessary::inline::assertion_place {map k} {
    if {![dict exists $map assertions $k]} { return "" }
    regsub {, node } [dict get $map assertions $k] {, in node } place
    return $place
}

# Text with the place of each "assertion K false" appended, for the
# findings of a step: "assertion 1 false (line 27, in node mutex called
# at line 40)".
proc ::tessary::inline::placed {map text} {
    set out ""
    set rest $text
    while {[regexp -indices {assertion (\d+) (false|nil|divbyzero)} $rest all number]} {
        set k [string range $rest {*}$number]
        append out [string range $rest 0 [lindex $all 1]]
        set place [assertion_place $map $k]
        if {$place ne ""} { append out " ($place)" }
        set rest [string range $rest [expr {[lindex $all 1] + 1}] end]
    }
    return $out$rest
}

# A load message of the simulator about the expanded text, in the terms
# of `file`, its source: "the equation of '_i3_mutex_y' (line 57)" becomes
# "the equation of 'y' (line 31 of f.lus, in node mutex)", "assertion 2
# (line 60)" names the assertion's place.
proc ::tessary::inline::load_message {map message file} {
    if {[regexp {assertion (\d+) \(line \d+\)} $message all k]} {
        set place [dict get $map assertions $k]
        if {[regexp {^line (\S+), node (.*)$} $place -> at where]} {
            set new "assertion $k (line $at of $file, in node $where)"
            return [string map [list $all $new] $message]
        }
    }
    if {![regexp {the equation of '([^']*)' \(line (\d+)\)} $message all names at]} {
        return $message
    }
    set node [dict get $map root]
    set shown {}
    foreach name [split $names ,] {
        set name [string trim $name]
        if {[regexp {^_i(\d+)_} $name -> k] && [dict exists $map instances $k]} {
            set node [lindex [dict get $map instances $k] 0]
            set prefix "_i${k}_${node}_"
            if {[string first $prefix $name] == 0} {
                set name [string range $name [string length $prefix] end]
            }
        }
        lappend shown $name
    }
    set source "?"
    if {[dict exists $map lines $at]} { set source [dict get $map lines $at] }
    set new "the equation of '[join $shown {, }]' (line $source of $file, in node $node)"
    string map [list $all $new] $message
}
