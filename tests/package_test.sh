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
test -f "$scratch/root/usr/share/doc/dosfilters/copyright"
gzip -t "$scratch/root/usr/share/doc/dosfilters/changelog.gz"
got=$(printf 'a  \t\n\n   \nb\n' | "$scratch/root/usr/bin/trimtail" | od -An -c | tr -s ' ')
want=' a \r \n b \r \n'
if [ "$got" != "$want" ]; then
    echo "installed trimtail wrote '$got', not '$want'"
    exit 1
fi
for program in $programs; do
    test -x "$scratch/root/usr/bin/$program"
    test -f "$scratch/root/usr/share/man/man1/$program.1.gz"
    # What ships carries no C++ runtime: stripped, each program stays within
    # 32 KiB, and it needs the C library alone.
    size=$(stat -c %s "$scratch/root/usr/bin/$program")
    echo "$program: $size bytes stripped"
    if [ "$size" -gt 32768 ]; then
        echo "$program is over 32 KiB"
        exit 1
    fi
    needed=$(readelf -d "$scratch/root/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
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
