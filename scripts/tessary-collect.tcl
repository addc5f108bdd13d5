#!/usr/bin/env tclsh
# tessary-collect: gathers the JSON reports of tessary-check -json (one per
# program of a campaign) into one table (manual page: tessary-collect(1)).
#
#   tessary-collect ?-csv? REPORT.json|FOLDER ...
#
# One row per property: program, property, line, verdict, step, overflow
# step, runs, seconds and counterexample, aligned in columns (or as CSV with
# -csv); then a line of totals by verdict. Exit status 0, or 2 when a
# report cannot be read.
package require json
package require csv

proc fail {message} {
    puts stderr "tessary-collect: $message"
    exit 2
}

set as_csv 0
set files {}
foreach arg $argv {
    if {$arg eq "-csv"} { set as_csv 1; continue }
    if {$arg in {-help --help}} {
        puts "usage: tessary-collect ?-csv? REPORT.json|FOLDER ..."
        exit 0
    }
    if {[string match -* $arg]} { fail "unknown option '$arg'" }
    if {[file isdirectory $arg]} {
        lappend files {*}[lsort [glob -nocomplain -directory $arg *.json]]
    } else {
        lappend files $arg
    }
}
if {![llength $files]} {
    puts stderr "usage: tessary-collect ?-csv? REPORT.json|FOLDER ..."
    exit 2
}

set header {program property line verdict step overflow runs seconds cex}
set rows {}
set totals [dict create falsified 0 nil 0 divbyzero 0 none 0]
foreach file $files {
    if {[catch {open $file} f]} { fail "can't read '$file'" }
    set text [read $f]
    close $f
    if {[catch {json::json2dict $text} report] || ![dict exists $report properties]} {
        fail "'$file' is not a report of tessary-check -json"
    }
    foreach p [dict get $report properties] {
        set row [list [dict get $report program]]
        foreach key {name line verdict step overflow_step runs seconds cex} {
            set v [expr {[dict exists $p $key] ? [dict get $p $key] : ""}]
            lappend row [expr {$v eq "null" ? "" : $v}]
        }
        lappend rows $row
        dict incr totals [dict get $p verdict]
    }
}

if {$as_csv} {
    puts [csv::join $header]
    foreach row $rows { puts [csv::join $row] }
} else {
    set widths [lmap h $header { string length $h }]
    foreach row [list $header {*}$rows] {
        set widths [lmap w $widths c $row { expr {max($w, [string length $c])} }]
    }
    foreach row [list $header {*}$rows] {
        puts [string trimright [join [lmap w $widths c $row { format %-*s $w $c }] "  "]]
    }
}
puts stderr "[llength $rows] properties: [join [lmap {k v} $totals { string cat "$v $k" }] {, }]"
