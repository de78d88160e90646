#!/usr/bin/env bash
# Soak test: pushes more than 4.5 GiB through each program from a generator
# in a pipe, one line of more than 4 GiB, and runs of 100 million slashes
# and stars, and checks the exact byte count and hash of every output and
# that peak memory stays what it is for a 1 KiB input.
#
#   tests/soak/soak.sh [BUILD_DIR]        (default build/ci, which has the
#                                         generator, tests/soak/soak_gen)
set -euo pipefail
programs=$(grep -v '^#' "$(dirname "$0")/../../programs.list")
build=${1:-build/ci}
gen=$build/tests/soak/soak_gen
if [ ! -x "$gen" ]; then
    echo "soak: $gen is missing: give a build folder with the tests built, such as build/ci" >&2
    exit 2
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

big=$((4608 << 20))                  # 4.5 GiB
line=$(((4 << 30) + (64 << 20)))     # one line of 4 GiB and 64 MiB
run=100000000
failed=0

# Peak RSS in KiB of a program on a small input. A 1 KiB input touches
# only part of the stream buffers; from 1 MiB on they are in use whole, and
# nothing grows after that.
rss_for() {
    "$gen" input "$1" mixed "$2" | /usr/bin/time -f %M -o "$scratch/rss" "$build/$1/$1" > /dev/null
    cat "$scratch/rss"
}

soak() {
    local program=$1 shape=$2 size=$3 tiny=$4 baseline=$5
    local start end got want rss verdict
    start=$(date +%s)
    got=$("$gen" input "$program" "$shape" "$size" |
          /usr/bin/time -f %M -o "$scratch/rss" "$build/$program/$program" | "$gen" check)
    end=$(date +%s)
    want=$("$gen" expected "$program" "$shape" "$size")
    rss=$(cat "$scratch/rss")
    verdict=ok
    if [ "$got" != "$want" ]; then verdict="OUTPUT DIFFERS (want $want)"; failed=1; fi
    # The kernel's RSS counters are kept per task in batches of 64 pages, so
    # a peak reads up to 256 KiB either way; growth with the input would be
    # far more than that.
    if [ "$rss" -gt $((baseline + 512)) ]; then verdict="$verdict, MEMORY GREW"; failed=1; fi
    printf '| %s | %s | %s | %s | %s | %s | %s | %ss | %s |\n' \
        "$program" "$shape" "$size" "$got" "$rss" "$tiny" "$baseline" "$((end - start))" "$verdict"
}

echo "| program | input | size | output bytes and hash | peak RSS KiB | on 1 KiB | on 1 MiB | time | result |"
echo "|---|---|---:|---|---:|---:|---:|---:|---|"
for program in $programs; do
    tiny=$(rss_for "$program" 1024)
    baseline=$(rss_for "$program" 1048576)
    soak "$program" mixed "$big" "$tiny" "$baseline"
    soak "$program" line "$line" "$tiny" "$baseline"
done
soak uncomment slashes "$run" "$tiny" "$baseline"
soak uncomment stars "$run" "$tiny" "$baseline"
exit $failed
