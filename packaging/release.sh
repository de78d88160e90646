#!/usr/bin/env bash
# Builds the three packages of a release from this source tree, the Debian
# package, the Windows ZIP and the DOS ZIP, and puts them in one folder
# with SHA256SUMS. Each comes out the same byte for byte wherever and
# whenever it is built, stamped with SOURCE_DATE_EPOCH or else the date of
# the release in packaging/debian/changelog.
#
#   packaging/release.sh [FOLDER]     (default build/dist; the packages in FOLDER/packages)
#   packaging/release.sh build        the presets' own folders, build/release, build/windows
#                                     and build/dos, the packages in build/packages
#
# Needs what the three builds need: g++, MinGW-w64, clang and lld, mandoc,
# dpkg-dev, gzip and python3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "${1:-$root/build/dist}"
out=$(cd "${1:-$root/build/dist}" && pwd)
cd "$root"

build() {  # preset, build folder name, targets...
    local preset=$1 folder=$out/$2
    shift 2
    # A folder built before is brought up to date, not built again.
    cmake --preset "$preset" -B "$folder" > /dev/null
    cmake --build "$folder" -j "$(nproc)" "$@" > "$folder.log" 2>&1 || { cat "$folder.log"; exit 1; }
}
# What the Debian package holds, and nothing else (not the benchmarks).
programs=$(grep -v '^#' programs.list)
build release release $(for p in $programs; do echo --target "$p" --target "${p}_manual"; done) --target changelog
(cd "$out/release" && cpack -G DEB -B "$out/release/packages" > "$out/release.cpack.log")
build windows windows
(cd "$out/windows" && cpack -G ZIP -B "$out/windows/packages" > "$out/windows.cpack.log")
build dos dos --target dos_package

rm -rf "$out/packages"
mkdir "$out/packages"
cp "$out"/release/packages/*.deb "$out"/windows/packages/*.zip "$out"/dos/dosfilters-*-dos.zip "$out/packages"
(cd "$out/packages" && sha256sum -- *.deb *.zip > SHA256SUMS)
cat "$out/packages/SHA256SUMS"
