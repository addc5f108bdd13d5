# Sourced by every bench/bench_*.sh: the timing driver and the CPU line that
# heads each script's figures (a figure means little without the machine).
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Runs bench/timeit.py: commands timed side by side, see its --help.
bench_timeit() { python3 "$bench_dir/timeit.py" "$@"; }

# The CPU model and the number of processors, as one line.
bench_cpu() { echo "cpu: $(bench_timeit --cpu)"; }

# bench_sim_program ITEMS PREFIX: the simulation program of about ITEMS
# evaluation items (genec.py, shape sim) as PREFIX.ec, its interface for
# drive.tcl as PREFIX.io, its figures as PREFIX.json and the same network in
# C compiled as PREFIX.bin; prints the generator's estimate of the items.
bench_sim_program() {
  python3 "$bench_dir/genec.py" --dialect brindle --shape sim --items "$1" -o "$2.ec" --c "$2.c" \
    --io "$2.io" --meta "$2.json" >/dev/null
  cc -O2 -w -o "$2.bin" "$2.c" -lm
  python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['items_est'])" "$2.json"
}
