#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# Runs apt-get update only when something has to be installed.
set -eu
# mandoc and man-db check the manual pages; bc, time and valgrind (callgrind
# instruction counts) serve the benchmarks;
# tcllib gives the shipped scripts csv and cmdline, tklib the window's
# scrolled panels and tooltips; gtkwave's vcd2fst and fst2vcd read the
# recorded waveforms back in the tests; x11-apps (xwd) and imagemagick
# (convert) take the simulator window's screenshot; libtk-img (Img) writes
# the chronogram as PNG; GNU parallel runs tessary-check campaigns (a test
# runs one with two local jobs).
packages="cmake make g++ flex bison tcl-dev tk xvfb xauth libgtest-dev googletest
          clang libclang-rt-14-dev python3 mandoc man-db bc time tcllib tklib gtkwave
          x11-apps imagemagick libtk-img parallel valgrind"
missing=""
for p in $packages; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing="$missing $p" ;;
  esac
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends $missing
