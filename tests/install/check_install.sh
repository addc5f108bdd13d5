#!/usr/bin/env bash
# Installs the build into a temporary staging folder (DESTDIR), once under a
# prefix of its own and once under the configured prefix, and uses only the
# installed files: trellic and quorlet from bin/, a DRO compiled against
# include/tessary/dro_desc.h, and a fresh tclsh that finds the package through
# TCLLIBPATH alone, loads an ec program and a DRO and steps them; the
# installed tessary-run, which finds the package from its own folder.
# usage: check_install.sh <build> <configured prefix> <C compiler> <SAN: ON|OFF>
set -eu
build=$1 default_prefix=$2 cc=$3 san=$4
if [ "$san" = ON ]; then
  echo "skipped: a sanitizer build loads into tclsh only with the sanitizer preloaded"
  exit 77
fi
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# --- a prefix of our own: everything lands under DESTDIR/prefix, nothing elsewhere
stage=$work/stage prefix=/opt/tessary-test
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$work/install.log"
root=$stage$prefix
for f in bin/trellic bin/quorlet bin/tessary-run bin/tessary-sim bin/tessary-check bin/tessary-collect lib/tcltk/tessary2.0/libbrindle.so \
         lib/tcltk/tessary2.0/pkgIndex.tcl lib/tcltk/tessary2.0/inline.tcl lib/tcltk/tessary2.0/properties.tcl \
         lib/tcltk/tessary2.0/sim/window.tcl include/tessary/dro_desc.h share/man/man1/trellic.1 \
         share/man/man1/quorlet.1 share/man/man1/tessary-run.1 share/man/man1/tessary-sim.1 share/man/man1/tessary-check.1 share/man/man1/tessary-collect.1 share/man/mann/Tessary.n; do
  [ -f "$root/$f" ] || fail "not installed: $prefix/$f"
done
for f in trellic quorlet tessary-run tessary-sim; do [ -x "$root/bin/$f" ] || fail "$f not executable"; done
stray=$(cd "$stage" && find . -type f | grep -v "^\.$prefix/" || true)
[ -z "$stray" ] || fail "installed outside the prefix: $stray"

# --- the configured prefix (what make install uses), under DESTDIR too
DESTDIR=$work/default cmake --install "$build" >/dev/null
[ -f "$work/default$default_prefix/lib/tcltk/tessary2.0/pkgIndex.tcl" ] ||
  fail "make install does not put the package under $default_prefix/lib/tcltk"

# --- the installed programs
[ "$("$root/bin/trellic" -version)" = 1.0 ] || fail "installed trellic -version"
"$root/bin/trellic" -simp "$source_dir/examples/trellic/watchdog.ec" >"$work/simp.ec" ||
  fail "installed trellic -simp"
grep -q "node watchdog" "$work/simp.ec" || fail "installed trellic printed no node"
"$cc" -shared -fPIC -I "$root/include/tessary" -o "$work/counter_dro.so" \
  "$source_dir/examples/dro/counter_dro.c"
expected="node counter (tick:bool, reset:bool) returns (count:int, rate:real);"
[ "$("$root/bin/quorlet" "$work/counter_dro.so")" = "$expected" ] || fail "installed quorlet"

# --- a fresh tclsh that sees only the installed package
cp "$source_dir/examples/sim/accumulate.ec" "$work/"
cat >"$work/session.tcl" <<'TCL'
lassign $argv root work
package require Tessary 2.0
set index [package ifneeded Tessary 2.0]
if {[string first $root/lib/tcltk/tessary2.0/ $index] < 0} {
    error "package found outside the installed tree: $index"
}
ecload acc [file join $work accumulate.ec]
acc add_in reset bool; acc add_in incr int
acc add_out count int; acc add_out average real; acc add_out big bool
set result {}
foreach {reset incr} {0 3 0 4 1 5} {
    acc step
    lappend result $count
}
droload dro [file join $work counter_dro.so]
dro add_in tick bool; dro add_in reset bool
dro add_out count int; dro add_out rate real
set reset 0
foreach tick {1 1 0} { dro step }
lappend result $count
puts $result
TCL
got=$(env -i PATH=/usr/bin:/bin HOME="$work" TCLLIBPATH="$root/lib/tcltk" \
      tclsh "$work/session.tcl" "$root" "$work" 2>&1) || fail "installed package: $got"
[ "$got" = "3 7 5 2" ] || fail "installed package stepped to '$got', expected '3 7 5 2'"

# --- the batch runner finds the installed package from its own folder
got=$(env -i PATH=/usr/bin:/bin HOME="$work" "$root/bin/tessary-run" "$work/accumulate.ec" \
      -inputs "$source_dir/examples/sim/accumulate.csv" -csv "$work/run.csv" 2>&1) ||
  fail "installed tessary-run: $got"
[ "$got" = "steps 6 errors 0 differences 0" ] || fail "installed tessary-run printed '$got'"
[ "$(tail -n 1 "$work/run.csv")" = "6,0,7,13,4.333333333333333,1" ] || fail "installed tessary-run trace: $(cat "$work/run.csv")"

# --- -node: the installed runner finds the installed trellic
got=$(env -i PATH=/usr/bin:/bin HOME="$work" "$root/bin/tessary-run" \
      "$source_dir/examples/inline/counter.ec" -node counter -random 5 2>/dev/null) ||
  fail "installed tessary-run -node: $got"
[ "$got" = "steps 5 errors 0 differences 0" ] || fail "installed tessary-run -node printed '$got'"
echo "installed under $prefix and used from there"
