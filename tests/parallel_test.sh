#!/usr/bin/env bash
# The recipe for many inputs: one process per file, spread over all
# processors with GNU parallel, writes for every file exactly what a run of
# its own writes, for all three programs.
#
#   tests/parallel_test.sh BUILD_DIR
set -euo pipefail
programs=$(grep -v '^#' "$(dirname "$0")/../programs.list")
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$build/bench/make_corpus" $((6 << 20)) > "$scratch/corpus"
mkdir "$scratch/files"
split -n 8 -d --additional-suffix=.txt "$scratch/corpus" "$scratch/files/part"
cd "$scratch/files"
for program in $programs; do
    run="$build/$program/$program"
    parallel --halt now,fail=1 "'$run' < {} > {.}.clean" ::: part*.txt
    for file in part*.txt; do
        "$run" < "$file" | cmp - "${file%.txt}.clean"
    done
    echo "$program: $(cat part*.clean | wc -c) bytes from 8 files, the same from parallel as from single runs"
    rm part*.clean
done
