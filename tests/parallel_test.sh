#!/usr/bin/env bash
# The recipe for inputs too large for one process: trimtail and cutlead
# spread over all processors with GNU parallel write exactly what a single
# run writes, for input that holds no Ctrl-Z.
#
#   tests/parallel_test.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$build/bench/make_corpus" $((6 << 20)) > "$scratch/input"
for program in trimtail cutlead; do
    "$build/$program/$program" < "$scratch/input" > "$scratch/single"
    # Small blocks, so that the input is cut in many places.
    parallel --pipe --keep-order --block 256k "$build/$program/$program" < "$scratch/input" > "$scratch/parallel"
    cmp "$scratch/single" "$scratch/parallel"
    echo "$program: $(wc -c < "$scratch/parallel") bytes, the same from parallel as from one run"
done
