# Runs every tcltest file beside this one; the exit status tells CTest the outcome.
package require tcltest 2
namespace import ::tcltest::*
configure -testdir [file dirname [file normalize [info script]]] -asidefromdir tk {*}$argv
set code [runAllTests]
exit [expr {$code ? 1 : 0}]
