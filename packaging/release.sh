#!/usr/bin/env bash
# Builds the packages of a release from this source tree, the Debian
# packages for amd64 and arm64, the Windows ZIP and the DOS ZIP, and puts
# them in one folder
# with SHA256SUMS. Each comes out the same byte for byte wherever and
# whenever it is built, stamped with SOURCE_DATE_EPOCH or else the date of
# the release in packaging/debian/changelog.
#
#   packaging/release.sh [FOLDER]     (default build/dist; the packages in FOLDER/packages)
#   packaging/release.sh build        the presets' own folders, build/release,
#                                     build/release-aarch64, build/windows, build/dos8086 and
#                                     build/dos, the packages in build/packages
#
# Needs what the builds need: g++ and g++-aarch64-linux-gnu, MinGW-w64,
# clang and lld, mandoc,
# dpkg-dev, gzip and python3, and for the DOS ZIP's 8086 programs the 8086
# build's toolchain (README, "The 8086 build"). Without that toolchain the
# release stops and says so; DOS_386_ONLY=1 makes the DOS ZIP of the 386
# programs alone instead, which is no release (tests/reproducible_test.sh
# does so on a machine without it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "${1:-$root/build/dist}"
out=$(cd "${1:-$root/build/dist}" && pwd)
cd "$root"
# The ZIPs carry the manual pages, which mandoc writes; the builds would
# stop at the ZIPs without it.
command -v mandoc > /dev/null ||
    { echo "release.sh: the ZIPs' manual pages need mandoc: apt-get install mandoc" >&2; exit 1; }

configure=()  # settings for the next build's configure
build() {  # preset, build folder name, targets...
    local preset=$1 folder=$out/$2
    shift 2
    # A folder built before is brought up to date, not built again.
    cmake --preset "$preset" -B "$folder" "${configure[@]}" > "$folder.configure.log" 2>&1 ||
        { cat "$folder.configure.log" >&2; exit 1; }
    cmake --build "$folder" -j "$(nproc)" "$@" > "$folder.log" 2>&1 || { cat "$folder.log" >&2; exit 1; }
    configure=()
}
# What the Debian package holds, and nothing else (not the benchmarks).
programs=$(grep -v '^#' programs.list)
build release release $(for p in $programs; do echo --target "$p" --target "${p}_manual"; done) --target changelog
(cd "$out/release" && cpack -G DEB -B "$out/release/packages" > "$out/release.cpack.log")
# The same for arm64, cross-built.
build release-aarch64 release-aarch64 $(for p in $programs; do echo --target "$p" --target "${p}_manual"; done) \
    --target changelog
(cd "$out/release-aarch64" && cpack -G DEB -B "$out/release-aarch64/packages" > "$out/release-aarch64.cpack.log")
build windows windows
(cd "$out/windows" && cpack -G ZIP -B "$out/windows/packages" > "$out/windows.cpack.log")
# The DOS ZIP: the 8086 programs in BIN, the 386 ones in BIN\386.
if [ "${DOS_386_ONLY:-}" = 1 ]; then
    echo "release.sh: DOS_386_ONLY=1: the DOS ZIP holds the 386 programs alone" >&2
    configure=(-DDOS8086_BUILD=)
else
    if ! cmake --preset dos8086 -B "$out/dos8086" > "$out/dos8086.configure.log" 2>&1; then
        grep -A2 'needs' "$out/dos8086.configure.log" >&2 || cat "$out/dos8086.configure.log" >&2
        echo "release.sh: the DOS ZIP needs the 8086 build, and its toolchain is not all here" \
            "(README, \"The 8086 build\"); DOS_386_ONLY=1 makes the ZIP of the 386 programs alone" >&2
        exit 1
    fi
    build dos8086 dos8086 $(for p in $programs; do echo --target "$p"; done)
    configure=(-DDOS8086_BUILD="$out/dos8086")
fi
build dos dos --target dos_package

rm -rf "$out/packages"
mkdir "$out/packages"
cp "$out"/release/packages/*.deb "$out"/release-aarch64/packages/*.deb "$out"/windows/packages/*.zip \
    "$out"/dos/dosfilters-*-dos.zip "$out/packages"
(cd "$out/packages" && sha256sum -- *.deb *.zip > SHA256SUMS)
cat "$out/packages/SHA256SUMS"
