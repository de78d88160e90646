#!/usr/bin/env bash
# The README's first two commands on a machine that has only what the
# README names: a minimal Debian (debootstrap --variant=minbase) in a
# scratch folder, the packages that the README's two paragraphs name
# installed with apt-get and nothing they merely recommend, this tree
# copied in, and then the README's build-and-run command, whose output
# must be the one the README shows, and its test command. A package the
# README forgets to name fails here, where a machine that happens to have
# it would hide it.
#
#   tests/minimal_debian_test.sh          (as root; DEBIAN_MIRROR to use another mirror)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
readme=$root/README.md
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")

scratch=$(mktemp -d)
chroot_dir=$scratch/root
cleanup() {
    mountpoint -q "$chroot_dir/proc" && umount "$chroot_dir/proc"
    rm -rf "$scratch"
}
trap cleanup EXIT

# From the README: the paragraphs up to the test command, the packages
# they name (`apt-get install ...`, which may run over a line), and the two
# commands with the output shown after the first.
intro=$(sed -n '1,/^    cmake --workflow --preset ci$/p' "$readme")
packages=$(echo "$intro" | tr '\n' ' ' | grep -o '`apt-get *install [^`]*`' | sed 's/`apt-get *install//; s/`//g' | xargs)
build_command=$(echo "$intro" | grep '^    cmake --preset release' | sed 's/^    //')
test_command=$(echo "$intro" | grep '^    cmake --workflow' | sed 's/^    //')
shown=$(sed -n '/^which prints the two lines/,/^Build and run every test/p' "$readme" | sed -n 's/^    //p')
[ -n "$packages" ] && [ -n "$build_command" ] && [ -n "$test_command" ] && [ -n "$shown" ] ||
    { echo "the README's first commands, or the packages they need, were not found"; exit 1; }
echo "the README names: $packages"

debootstrap --variant=minbase "$suite" "$chroot_dir" "$mirror" > "$scratch/debootstrap.log" 2>&1 ||
    { tail -20 "$scratch/debootstrap.log"; exit 1; }
cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf"
mount -t proc proc "$chroot_dir/proc"
# shellcheck disable=SC2086  # the packages are words
chroot "$chroot_dir" env DEBIAN_FRONTEND=noninteractive sh -c \
    "apt-get update -q && apt-get install -y -q --no-install-recommends $packages" > "$scratch/apt.log" 2>&1 ||
    { tail -20 "$scratch/apt.log"; echo "apt-get install $packages failed in the minimal Debian"; exit 1; }
mkdir "$chroot_dir/src"
(cd "$root" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$chroot_dir/src"

got=$(chroot "$chroot_dir" sh -c "cd /src && { $build_command; }" 2> "$scratch/build.log") ||
    { tail -30 "$scratch/build.log"; echo "the README's build-and-run command failed"; exit 1; }
got=$(echo "$got" | grep '^0000')
if [ "$got" != "$shown" ]; then
    echo "the README's build-and-run command printed"
    echo "$got"
    echo "where the README shows"
    echo "$shown"
    exit 1
fi
echo "the README's build-and-run command: as shown"
chroot "$chroot_dir" sh -c "cd /src && $test_command" > "$scratch/test.log" 2>&1 ||
    { tail -40 "$scratch/test.log"; echo "the README's test command failed"; exit 1; }
grep -E 'tests passed|tests failed' "$scratch/test.log"
echo "the README's test command: passed with only $packages"
