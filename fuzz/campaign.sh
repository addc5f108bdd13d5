#!/usr/bin/env bash
# A fuzzing campaign over every target (make fuzz-campaign; see fuzz/README.md).
#
#   bash fuzz/campaign.sh BUILD_DIR
#
# Runs every libFuzzer program of BUILD_DIR/fuzz/ at once, at most FUZZ_JOBS
# at a time, each until FUZZ_RUNS executions or FUZZ_TIME seconds, whichever
# comes first, on its corpus (fuzz/corpus/<target>/ and its seeds/) with the
# dictionary of its deliverable (fuzz/<deliverable>.dict). New inputs and
# findings go to BUILD_DIR/campaign/<target>/. Then merges the corpus with
# the new inputs (libFuzzer -merge=1, keeping what adds coverage to the
# seeds), keeps at most FUZZ_CAP grown inputs (the smallest), and prints
# one line per target: executions, processor seconds, coverage, corpus
# size, findings.
# FUZZ_TIME=0 only merges (and caps) the corpora.
#
# Environment: FUZZ_TIME (default 600), FUZZ_RUNS (10000000), FUZZ_JOBS
# (the number of processors), FUZZ_CAP (100).
set -u
build=${1:?usage: campaign.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
time_limit=${FUZZ_TIME:-600}
runs=${FUZZ_RUNS:-10000000}
jobs=${FUZZ_JOBS:-$(nproc)}
cap=${FUZZ_CAP:-100}
out=$build/campaign
targets=$(cd "$root/fuzz" && ls ./*_fuzz.cc | sed 's|^\./||; s/\.cc$//')

# The entropic schedule of libFuzzer spends most of each run updating the
# frequencies of tens of thousands of features here (six times slower):
# the plain schedule is used.
common=(-entropic=0 -timeout=60 -print_final_stats=1 -close_fd_mask=3)

# The processor time of the run (user and system seconds) goes to $dir/cpu.
fuzz_one() {
  local t=$1 dir=$out/$1 TIMEFORMAT='%U %S'
  rm -rf "$dir"
  mkdir -p "$dir/grown" "$dir/findings"
  { time "$build/fuzz/$t" "${common[@]}" -runs="$runs" -max_total_time="$time_limit" \
    -dict="$root/fuzz/${t%%_*}.dict" -artifact_prefix="$dir/findings/" \
    "$dir/grown" "$root/fuzz/corpus/$t" >"$dir/log" 2>&1; } 2>"$dir/cpu"
}

# Keeps in fuzz/corpus/<t>/ the inputs, old and new, that add coverage to
# the seeds; at most $cap of them, the smallest.
merge_one() {
  local t=$1 dir=$out/$1 corpus=$root/fuzz/corpus/$1
  rm -rf "$dir/merge"
  mkdir -p "$dir/merge" "$dir/grown"
  cp "$corpus/seeds/"* "$dir/merge/"
  if ! "$build/fuzz/$t" "${common[@]}" -merge=1 "$dir/merge" "$corpus" "$dir/grown" \
    >"$dir/merge.log" 2>&1; then
    echo "$t: merge failed, corpus left as it was (see $dir/merge.log)"
    return
  fi
  (cd "$corpus/seeds" && ls) | while read -r seed; do rm -f "$dir/merge/$seed"; done
  ls -S "$dir/merge" | head -n "-$cap" | while read -r big; do rm -f "$dir/merge/$big"; done
  find "$corpus" -maxdepth 1 -type f -delete
  cp "$dir/merge/"* "$corpus/" 2>/dev/null || true
}

# executions, processor seconds, cov, ft, grown corpus size and findings of
# one target
report_one() {
  local t=$1 dir=$out/$1 execs=0 cpu=0 cov=- ft=- findings=0 last
  if [ -f "$dir/log" ]; then
    cpu=$(awk '{ printf "%d", $1 + $2 }' "$dir/cpu" 2>/dev/null)
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -n 1)
    last=$(grep -a ' cov: ' "$dir/log" | tail -n 1)
    cov=$(echo "$last" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
    ft=$(echo "$last" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
    findings=$(find "$dir/findings" -type f \( -name 'crash-*' -o -name 'leak-*' \
      -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  fi
  local grown
  grown=$(find "$root/fuzz/corpus/$t" -maxdepth 1 -type f | wc -l)
  printf '%-22s %10s executions  cpu %6s s  cov %5s  ft %6s  corpus %3s  findings %s\n' \
    "$t" "${execs:-0}" "${cpu:-0}" "${cov:--}" "${ft:--}" "$grown" "$findings"
}

for t in $targets; do
  [ -x "$build/fuzz/$t" ] || { echo "no $build/fuzz/$t: run make fuzz first"; exit 2; }
done
mkdir -p "$out"
if [ "$time_limit" = 0 ]; then
  for t in $targets; do rm -f "$out/$t/log"; done  # nothing run: no totals
else
  running=0
  for t in $targets; do
    if [ "$running" -ge "$jobs" ]; then
      wait -n
      running=$((running - 1))
    fi
    fuzz_one "$t" &
    running=$((running + 1))
  done
  wait
fi
for t in $targets; do merge_one "$t"; done
for t in $targets; do report_one "$t"; done
