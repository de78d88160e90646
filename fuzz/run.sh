#!/usr/bin/env bash
# Builds the fuzz configuration (clang, ASan and UBSan, 13-byte stream
# buffers so that every buffer boundary is reached at once), runs the
# tests in it, then each harness for a fixed time and a replay of its seed
# corpus. Fails on any divergence from the models or sanitizer finding.
#
#   fuzz/run.sh [SECONDS_PER_HARNESS]     (default 60)
set -euo pipefail
programs=$(grep -v '^#' "$(dirname "$0")/../programs.list")
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz > /dev/null
cmake --build --preset fuzz
ctest --preset fuzz

for program in $programs; do
    harness=build/fuzz/fuzz/fuzz_$program
    found=$(mktemp -d)
    echo "== $program: replay of fuzz/corpus/$program"
    "$harness" -runs=0 "fuzz/corpus/$program"
    echo "== $program: fuzzing for ${seconds}s"
    # New inputs go to the scratch folder, not into the repository.
    status=0
    "$harness" -max_total_time="$seconds" -max_len=8192 -timeout=10 -print_final_stats=1 \
        "$found" "fuzz/corpus/$program" > "$found.log" 2>&1 || status=$?
    grep -E "^(stat::number_of_executed_units|stat::new_units_added|Done )" "$found.log" || true
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$found.log"
        echo "fuzz_$program failed with status $status"
        exit 1
    fi
    rm -rf "$found" "$found.log"
done
