# Sourced by every bench/bench_*.sh: the timing driver and the CPU line that
# heads each script's figures (a figure means little without the machine).
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Runs bench/timeit.py: commands timed side by side, see its --help.
bench_timeit() { python3 "$bench_dir/timeit.py" "$@"; }

# The CPU model and the number of processors, as one line.
bench_cpu() { echo "cpu: $(bench_timeit --cpu)"; }
