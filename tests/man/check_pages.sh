#!/usr/bin/env bash
# Checks the manual pages of doc/: mandoc's linter finds nothing at the level
# "warning" or above, man renders each page without a complaint, and every
# shipped script (scripts/<name>.tcl) has its page doc/<name>.1.
# usage: check_pages.sh <source folder>
set -eu
top=$1
failed=0
command -v mandoc >/dev/null || { echo "FAIL: mandoc is not installed (make deps)"; exit 1; }
pages=$(ls "$top"/doc/*.[1-9n])
for page in $pages; do
  mandoc -T lint -W warning "$page" || { echo "FAIL: mandoc lint: $page"; failed=1; }
  errors=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null) || true
  [ -z "$errors" ] || { echo "FAIL: man -l $page: $errors"; failed=1; }
done
for script in "$top"/scripts/*.tcl; do
  [ -e "$script" ] || continue
  page=$top/doc/$(basename "$script" .tcl).1
  [ -f "$page" ] || { echo "FAIL: no manual page for $script ($page)"; failed=1; }
done
[ $failed = 0 ] && echo "$(echo "$pages" | wc -w) pages checked"
exit $failed
