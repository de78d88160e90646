#!/usr/bin/env bash
# Builds every package twice (packaging/release.sh), in two folders, a few
# seconds apart, under another umask, time zone and locale, and compares
# them byte for byte, and the second build's packages against the first's
# SHA256SUMS. Where two differ, diffoscope shows where, when it is
# installed; cmp otherwise.
#
#   tests/reproducible_test.sh            both builds in scratch folders
#   tests/reproducible_test.sh build      the first in the presets' own
#                                         folders, as packaging/release.sh
#                                         build makes it: those built
#                                         earlier are brought up to date
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
first=${1:-$scratch/one}
# The DOS ZIP's 8086 programs need their own toolchain (README, "The 8086
# build"); where it is not all here, both builds make the ZIP of the 386
# programs alone.
if ! cmake --preset dos8086 -B "$scratch/probe" > /dev/null 2>&1; then
    echo "reproducible_test: the 8086 build's toolchain is not all here: the DOS ZIP is built" \
        "with the 386 programs alone"
    export DOS_386_ONLY=1
fi

(umask 022; TZ=UTC LC_ALL=C packaging/release.sh "$first" > /dev/null)
ln -s "$(cd "$first" && pwd)" "$scratch/first"
sleep 3
(umask 077; TZ=Pacific/Auckland LC_ALL=C.UTF-8 packaging/release.sh "$scratch/two" > /dev/null)

status=0
for package in "$scratch"/first/packages/*; do
    name=$(basename "$package")
    if cmp -s "$package" "$scratch/two/packages/$name"; then
        echo "$name: the same twice ($(stat -c %s "$package") bytes)"
        continue
    fi
    status=1
    echo "$name: differs between the two builds"
    if command -v diffoscope > /dev/null; then
        diffoscope "$package" "$scratch/two/packages/$name" || true
    else
        cmp -l "$package" "$scratch/two/packages/$name" | head || true
    fi
done
(cd "$scratch/two/packages" && sha256sum --check --strict "$scratch/first/packages/SHA256SUMS") || status=1
exit $status
