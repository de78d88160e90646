#!/usr/bin/env bash
# Builds the DOS programs for the 386 and their package, checks their
# sizes, that their code has what an 8086 lacks (which the start-up code's
# test of the CPU keeps from running there), and what the package holds,
# and runs the table of cases on them in DOSBox on two CPU settings.
#
#   tests/dos/build_and_test.sh        (build folder build/dos)
set -euo pipefail
cd "$(dirname "$0")/../.."
# The ZIP of this build's programs alone (packaging/dos/).
cmake --preset dos -DDOS8086_BUILD= > /dev/null
cmake --build --preset dos
cmake --build --preset dos --target dos_package
# The models that the runners ask, made for this machine (tests/model/).
cmake --build --preset dos --target filters_model > /dev/null
for program in $(grep -v '^#' programs.list); do
    com=$(echo "$program" | tr a-z A-Z | cut -c1-8)
    size=$(stat -c %s "build/dos/$program/$com.COM")
    echo "$com.COM: $size bytes"
    if [ "$size" -gt 4096 ]; then
        echo "$com.COM is over 4 KiB"
        exit 1
    fi
done
coms=()
for program in $(grep -v '^#' programs.list); do
    coms+=("build/dos/$program/$(echo "$program" | tr a-z A-Z | cut -c1-8).COM")
done
python3 tests/dos/check_8086.py --expect-found "${coms[@]}" | grep -v '^  '
zip=build/dos/dosfilters-1.0.0-dos.zip
unzip -l "$zip"
# Laid out as a FreeDOS package.
texts="APPINFO/DOSFILT.LSM DOC/DOSFILT/README.TXT DOC/DOSFILT/LICENSE.TXT"
for program in $(grep -v '^#' programs.list); do
    com=$(echo "$program" | tr a-z A-Z | cut -c1-8)
    unzip -l "$zip" "BIN/$com.COM" > /dev/null || { echo "the ZIP lacks BIN/$com.COM"; exit 1; }
    texts="$texts DOC/DOSFILT/$com.TXT"
done
for file in $texts; do
    unzip -l "$zip" "$file" > /dev/null || { echo "the ZIP lacks $file"; exit 1; }
done
for field in Title Version Entered-date Description Keywords Author Maintained-by Copying-policy; do
    unzip -p "$zip" APPINFO/DOSFILT.LSM | grep -q "^$field: " || { echo "DOSFILT.LSM lacks $field"; exit 1; }
done
# Every text in it has CR LF line ends, and nothing but.
for file in $texts; do
    if unzip -p "$zip" "$file" | grep -q $'[^\r]$'; then
        echo "$file has a line without CR LF"
        exit 1
    fi
done
echo "$zip: ok"
python3 tests/dos/run_dosbox.py build/dos
