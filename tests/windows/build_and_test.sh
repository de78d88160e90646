#!/usr/bin/env bash
# Cross-builds the Windows programs, runs the table of cases and the
# Windows fault cases on them under Wine, and builds the ZIP and checks
# what it holds.
#
#   tests/windows/build_and_test.sh        (build folder build/windows)
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset windows > /dev/null
cmake --build --preset windows
# The models that the runners ask, made for this machine (tests/model/).
cmake --build --preset windows --target filters_model > /dev/null
for program in $(grep -v '^#' programs.list); do
    x86_64-w64-mingw32-strip -o "build/windows/$program.stripped.exe" "build/windows/$program/$program.exe"
    size=$(stat -c %s "build/windows/$program.stripped.exe")
    echo "$program.exe: $size bytes stripped"
    if [ "$size" -gt 49152 ]; then
        echo "$program.exe is over 48 KiB"
        exit 1
    fi
done
# The caller that gives one file as both standard input and output.
x86_64-w64-mingw32-g++-posix -municode -static -O2 -o build/windows/same_file.exe tests/windows/same_file.cpp
python3 tests/windows/run_wine.py build/windows
(cd build/windows && cpack -G ZIP > /dev/null)
zip=build/windows/dosfilters-1.0.0-win64.zip
unzip -l "$zip"
for file in trimtail.exe cutlead.exe uncomment.exe trimtail.html cutlead.html uncomment.html README.txt LICENSE.txt; do
    unzip -l "$zip" "dosfilters-1.0.0-win64/$file" > /dev/null || { echo "the ZIP lacks $file"; exit 1; }
done
echo "$zip: ok"
