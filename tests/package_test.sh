#!/usr/bin/env bash
# Builds the Debian package from a build folder, shows what is in it,
# lints it,
# installs it into a scratch root and runs the installed trimtail once; then
# checks that `cmake --install` honours DESTDIR and the prefix.
#
#   tests/package_test.sh BUILD_DIR
set -euo pipefail
programs=$(grep -v '^#' "$(dirname "$0")/../programs.list")
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB -B "$scratch/package" > "$scratch/cpack.log") || { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/package/*.deb)
echo "== dpkg-deb --info $(basename "$deb")"
dpkg-deb --info "$deb"
echo "== dpkg-deb --contents $(basename "$deb")"
dpkg-deb --contents "$deb"

echo "== lintian $(basename "$deb")"
# Errors and warnings fail; the info-level tags are shown and may stay.
lint=0
lintian --display-info --fail-on error,warning "$deb" > "$scratch/lintian.log" 2>&1 || lint=$?
grep -v '^running with root privileges' "$scratch/lintian.log" || true
if [ "$lint" -ne 0 ]; then
    echo "lintian found errors or warnings"
    exit 1
fi

dpkg -x "$deb" "$scratch/root"
# A package of another architecture (arm64, cross-built) runs its programs
# under qemu-user.
arch=$(dpkg-deb -f "$deb" Architecture)
run=()
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
    case $arch in
        arm64) run=(qemu-aarch64 -L /usr/aarch64-linux-gnu) ;;
        *) echo "no way to run the programs of an $arch package here"; exit 1 ;;
    esac
fi
test -f "$scratch/root/usr/share/doc/dosfilters/copyright"
gzip -t "$scratch/root/usr/share/doc/dosfilters/changelog.gz"
got=$(printf 'a  \t\n\n   \nb\n' | "${run[@]}" "$scratch/root/usr/bin/trimtail" | od -An -c | tr -s ' ')
want=' a \r \n b \r \n'
if [ "$got" != "$want" ]; then
    echo "installed trimtail wrote '$got', not '$want'"
    exit 1
fi
for program in $programs; do
    test -x "$scratch/root/usr/bin/$program"
    test -f "$scratch/root/usr/share/man/man1/$program.1.gz"
    # What ships carries no C++ runtime: stripped, each program stays within
    # 32 KiB, and it needs the C library alone. Where the linker aligns the
    # segments in the file to 64 KiB pages (arm64, for its kernels of 64 KiB
    # pages), the file is mostly that gap: there the bytes it loads count.
    size=$(stat -c %s "$scratch/root/usr/bin/$program")
    loaded=0
    for bytes in $(readelf -lW "$scratch/root/usr/bin/$program" | awk '$1 == "LOAD" {print $5}'); do
        loaded=$((loaded + bytes))
    done
    echo "$program: $size bytes stripped, $loaded of them loaded"
    measured=$size
    if readelf -lW "$scratch/root/usr/bin/$program" | awk '$1 == "LOAD" {print $NF}' | grep -q '^0x10000$'; then
        measured=$loaded
    fi
    if [ "$measured" -gt 32768 ]; then
        echo "$program is over 32 KiB"
        exit 1
    fi
    # The package's dependency covers the C library the program needs.
    newest=$(readelf -VW "$scratch/root/usr/bin/$program" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -1)
    wanted=$(dpkg-deb -f "$deb" Depends | sed -n 's/.*libc6 (>= \([0-9.]*\)).*/\1/p')
    if ! dpkg --compare-versions "$wanted" ge "$newest"; then
        echo "$program needs GLIBC_$newest, and the package asks for libc6 (>= $wanted)"
        exit 1
    fi
    # (On arm64 the stack protector's guard is the dynamic loader's, which
    # is the C library's package too.)
    needed=$(readelf -d "$scratch/root/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
        grep -v '^ld-linux-aarch64\.so\.1$' | tr '\n' ' ')
    if [ "$needed" != "libc.so.6 " ]; then
        echo "$program needs $needed, not the C library alone"
        exit 1
    fi
done
echo "installed trimtail from the package: ok"

DESTDIR="$scratch/destdir" cmake --install "$build" --prefix /opt/dosfilters > /dev/null
for program in $programs; do
    test -x "$scratch/destdir/opt/dosfilters/bin/$program"
    test -f "$scratch/destdir/opt/dosfilters/share/man/man1/$program.1.gz"
done
echo "cmake --install with DESTDIR and a prefix: ok"
