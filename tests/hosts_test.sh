#!/usr/bin/env bash
# The README's recipe for many hosts, run for real: GNU parallel sends each
# file to one of three test hosts with --trc and brings the result back.
# Each host is a network namespace with its own address on a bridge, its
# own sshd (key login for a test user only, its host key checked by the
# client), and its own view of the files: a mount namespace with a tmpfs
# home, where the files arrive, and the programs on its PATH, unpacked
# from the Debian package the build makes. The client runs in a namespace
# of its own on the same bridge; no traffic leaves these addresses.
#
# Checks, for all three programs: every result is what a local run of the
# same program gives, every transferred file is cleaned up on the hosts,
# every host did some of the work, and the run's status is 0. Then one
# host fails in the middle of a run (its sshd and sessions stopped): with
# the recipe's --retries the run delivers every file, or it ends non-zero
# and its job log names each file it did not deliver; never a silent gap.
#
#   tests/hosts_test.sh BUILD_DIR            the checks
#   tests/hosts_test.sh BUILD_DIR --scale    then throughput at 1, 2 and 3
#                                            hosts, each on cores of its own
#
# Needs root, ip, unshare, nsenter, sshd, ssh, rsync and GNU parallel.
# Where the kernel refuses network namespaces it says so and skips.
set -euo pipefail
build=$(cd "$1" && pwd)
scale=${2:-}
root=$(cd "$(dirname "$0")/.." && pwd)
programs=$(grep -v '^#' "$root/programs.list")
hosts=3
id=$$
net=10.199.$((id % 200 + 20))
client_ns=dfc$id
scratch=$(mktemp -d)
pids=()
namespaces=()

cleanup() {
    cd /
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    for ns in "${namespaces[@]}"; do
        for pid in $(ip netns pids "$ns" 2> /dev/null); do kill -9 "$pid" 2> /dev/null || true; done
    done
    for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null || true; done
    for ns in "${namespaces[@]}"; do ip netns del "$ns" 2> /dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT

if ! ip netns add "$client_ns" 2> "$scratch/netns.err"; then
    echo "skipped: the kernel refuses network namespaces here ($(cat "$scratch/netns.err"))"
    exit 0
fi
namespaces+=("$client_ns")
in_client() { ip netns exec "$client_ns" "$@"; }

# The programs, from the package.
(cd "$build" && cpack -G DEB -B "$scratch/package" > "$scratch/cpack.log") || { cat "$scratch/cpack.log"; exit 1; }
dpkg-deb -x "$scratch"/package/*.deb "$scratch/installed"
bin=$scratch/installed/usr/bin

# The bridge, in the client's namespace.
ip -n "$client_ns" link set lo up
ip -n "$client_ns" link add br0 type bridge
ip -n "$client_ns" addr add "$net.1/24" dev br0
ip -n "$client_ns" link set br0 up

# The test user, seen only by the hosts: their /etc/passwd, /etc/shadow
# and /etc/group are copies with it added.
uid=64123
while getent passwd "$uid" > /dev/null || getent group "$uid" > /dev/null; do uid=$((uid + 1)); done
cp /etc/passwd "$scratch/passwd"
cp /etc/group "$scratch/group"
cp /etc/shadow "$scratch/shadow"
echo "dftest:x:$uid:$uid:dosfilters test:/home/dftest:/bin/sh" >> "$scratch/passwd"
echo "dftest:x:$uid:" >> "$scratch/group"
echo "dftest:*:20000:0:99999:7:::" >> "$scratch/shadow"
ssh-keygen -q -t ed25519 -N '' -f "$scratch/client_key"

# The CPUs this test was given (taskset, a cgroup), one a line: the
# hosts' sshd run on these alone.
allowed=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
    awk -F- '{ last = NF > 1 ? $2 : $1; for (c = $1; c <= last; c++) print c }')
cores=$(echo "$allowed" | wc -l)
: > "$scratch/known_hosts"
{
    echo "Host *"
    echo "  User dftest"
    echo "  IdentityFile $scratch/client_key"
    echo "  IdentitiesOnly yes"
    echo "  UserKnownHostsFile $scratch/known_hosts"
    echo "  StrictHostKeyChecking yes"
    echo "  BatchMode yes"
    echo "  ConnectTimeout 5"
    echo "  ServerAliveInterval 2"
    echo "  ServerAliveCountMax 2"
    # One connection a host, which the jobs' sessions share: a key
    # exchange per host, not four per job.
    echo "  ControlMaster auto"
    echo "  ControlPath $scratch/master-%h"
    echo "  ControlPersist 120"
} > "$scratch/ssh_config"
host_pid=()
for i in $(seq 1 $hosts); do
    ns=dfh$id-$i
    ip netns add "$ns"
    namespaces+=("$ns")
    ip link add "dfv${id}c$i" type veth peer name "dfv${id}h$i"
    ip link set "dfv${id}c$i" netns "$client_ns"
    ip link set "dfv${id}h$i" netns "$ns"
    ip -n "$client_ns" link set "dfv${id}c$i" master br0 up
    ip -n "$ns" link set lo up
    ip -n "$ns" addr add "$net.1$i/24" dev "dfv${id}h$i"
    ip -n "$ns" link set "dfv${id}h$i" up

    dir=$scratch/host$i
    mkdir "$dir"
    ssh-keygen -q -t ed25519 -N '' -f "$dir/host_key"
    echo "host$i,$net.1$i $(cut -d' ' -f1,2 "$dir/host_key.pub")" >> "$scratch/known_hosts"
    printf 'Host host%s\n  HostName %s\n' "$i" "$net.1$i" >> "$scratch/ssh_config"
    cat > "$dir/sshd_config" <<EOF
ListenAddress $net.1$i
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile .ssh/authorized_keys
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
PermitRootLogin no
AllowUsers dftest
StrictModes yes
MaxStartups 200:30:400
MaxSessions 200
LogLevel ERROR
EOF
    # The host's own view: a tmpfs home with the client's key, the test
    # user, and the package's programs on the PATH; its sshd pinned to
    # cores of its own when there are enough.
    # Pinned for the throughput table only, where each host gets cores of
    # its own.
    pin=$(echo "$allowed" | paste -sd,)
    if [ "$scale" = --scale ] && [ "$cores" -ge 8 ]; then
        pin=$(echo "$allowed" | sed -n "$((2 * i)),$((2 * i + 1))p" | paste -sd,)
    fi
    # sshd wants /run/sshd: it is made in a /run of the host's own, so that
    # nothing is left in the real one.
    ip netns exec "$ns" unshare --mount --propagation private bash -c "
        set -e
        mount -t tmpfs -o mode=755 tmpfs /run
        mkdir -m 755 /run/sshd
        mount -t tmpfs -o mode=755 tmpfs /home
        mkdir -p /home/dftest/.ssh
        cp '$scratch/client_key.pub' /home/dftest/.ssh/authorized_keys
        chmod 700 /home/dftest/.ssh
        chmod 600 /home/dftest/.ssh/authorized_keys
        chown -R $uid:$uid /home/dftest
        mount --bind '$scratch/passwd' /etc/passwd
        mount --bind '$scratch/group' /etc/group
        mount --bind '$scratch/shadow' /etc/shadow
        mount --bind '$bin' /usr/local/bin
        exec taskset -c $pin /usr/sbin/sshd -D -e -f '$dir/sshd_config'
    " 2> "$dir/sshd.log" &
    host_pid[i]=$!
    pids+=($!)
done

ssh_to() { in_client ssh -F "$scratch/ssh_config" "$@"; }
for i in $(seq 1 $hosts); do
    for attempt in $(seq 1 50); do
        if ssh_to "host$i" 'command -v trimtail' > "$scratch/which" 2> /dev/null; then break; fi
        if [ "$attempt" -eq 50 ]; then
            echo "host$i: no ssh login"
            cat "$scratch/host$i/sshd.log"
            exit 1
        fi
        sleep 0.2
    done
    echo "host$i ($net.1$i): sshd $(cat "$scratch/host$i/sshd.pid"), $(cat "$scratch/which") from the package"
done

# A few hundred files of mixed sizes, a few of them odd: empty, CR LF
# lines, a long line, an open comment.
"$build/bench/make_corpus" $((12 << 20)) > "$scratch/corpus"
mkdir "$scratch/work"
python3 - "$scratch/corpus" "$scratch/work" <<'EOF'
import sys
corpus = open(sys.argv[1], "rb").read()
at = 0
for n in range(240):
    size = (n * 7919) % 120000 if n % 10 else (n * 104729) % 600000
    open(f"{sys.argv[2]}/f{n:03d}.txt", "wb").write(corpus[at:at + size])
    at = (at + size) % (len(corpus) - 600000)
open(f"{sys.argv[2]}/empty.txt", "wb").close()
open(f"{sys.argv[2]}/crlf.txt", "wb").write(b"0123456789abcdefgh  one \r\n\r\n /* two */ three\r\n" * 500)
open(f"{sys.argv[2]}/long.txt", "wb").write(b"x" * 5000 + b"  \n" + b"y /* open" * 100)
EOF
files=$(ls "$scratch/work" | wc -l)
# The runs take their files from here, as a user's would.
cd "$scratch/work"

parallel_on() {  # hosts, then parallel's own arguments
    local on=$1
    shift
    # No compression of the transfers on the bridge: it only costs time.
    in_client env HOME="$scratch" PARALLEL_RSYNC_OPTS=-rlDR parallel --will-cite \
        --ssh "ssh -F $scratch/ssh_config" -S "$on" "$@"
}
all_hosts=$(seq -s, -f 'host%g' 1 $hosts)

# Every result a local run's, nothing left on the hosts, every host used.
check_results() {  # program
    local bad=0
    for file in "$scratch"/work/*.txt; do
        if ! "$bin/$1" < "$file" 2> /dev/null | cmp -s - "${file%.txt}.clean"; then
            echo "$1: $(basename "$file"): not what a local run gives"
            bad=1
        fi
    done
    return $bad
}
left_on_hosts() {
    for i in $(seq 1 $hosts); do
        nsenter -t "${host_pid[i]}" -m find /home/dftest -name '*.txt' -o -name '*.clean'
    done
}

for program in $programs; do
    rm -f "$scratch"/work/*.clean
    start=$SECONDS
    # The programs' own notes (long lines cut, open comments) go to the
    # log; a failed run shows it.
    parallel_on "$all_hosts" --trc {.}.clean --joblog "$scratch/$program.log" \
        "$program < {} > {.}.clean" ::: *.txt 2> "$scratch/$program.err" || { cat "$scratch/$program.err"; exit 1; }
    check_results "$program"
    left=$(left_on_hosts)
    if [ -n "$left" ]; then
        echo "$program: left on the hosts: $left"
        exit 1
    fi
    for i in $(seq 1 $hosts); do
        if ! awk -v h="host$i" 'NR > 1 && $2 == h { found = 1 } END { exit !found }' "$scratch/$program.log"; then
            echo "$program: host$i ran no job"
            exit 1
        fi
    done
    echo "$program: $files files over $hosts hosts in $((SECONDS - start)) s, each the same as a local run, none left on the hosts"
done

if [ "$scale" = --scale ]; then
    # Throughput, before any host fails: 64 files of 4 MiB on tmpfs, to 1,
    # 2 and 3 hosts, each on two cores of its own.
    mkdir "$scratch/scale"
    for n in $(seq -w 1 64); do "$build/bench/make_corpus" $((4 << 20)) > "$scratch/scale/s$n.txt"; done
    echo "| hosts | jobs a host | time | throughput |"
    echo "|---:|---:|---:|---:|"
    for count in 1 2 3; do
        on=$(seq -s, -f 'host%g' 1 "$count")
        for jobs in 1 2; do
            rm -f "$scratch"/scale/*.clean
            start=$(date +%s.%N)
            (cd "$scratch/scale" && parallel_on "$on" -j "$jobs" --trc {.}.clean "trimtail < {} > {.}.clean" ::: *.txt \
                2> "$scratch/scale.err") || { cat "$scratch/scale.err"; exit 1; }
            awk -v start="$start" -v end="$(date +%s.%N)" -v hosts="$count" -v jobs="$jobs" \
                'BEGIN { took = end - start; printf "| %d | %d | %.2f s | %.1f MiB/s |\n", hosts, jobs, took, 256 / took }' 
        done
    done
fi

# One host fails in the middle: its sshd and its sessions are stopped. The
# README's recipe for that, as it stands there, over the test hosts.
recipe=$(sed -n '/^<!-- The recipe for many hosts/,/false; }$/p' "$root/README.md" | sed -n 's/^    //p')
recipe=${recipe//host1,host2,:/$all_hosts}
[ -n "$recipe" ] || { echo "no recipe for many hosts in the README"; exit 1; }
parallel() {
    in_client env HOME="$scratch" PARALLEL_RSYNC_OPTS=-rlDR parallel --will-cite --joblog "$scratch/failing.log" \
        --ssh "ssh -F $scratch/ssh_config" "$@"
}
victim=2
(
    set +e
    eval "$recipe" 2> "$scratch/failing.err"
    echo $? > "$scratch/failing.status"
) &
run=$!
pids+=($run)
for attempt in $(seq 1 300); do
    [ -f "$scratch/failing.log" ] && [ "$(wc -l < "$scratch/failing.log")" -gt 40 ] && break
    sleep 0.05
done
for pid in $(ip netns pids "dfh$id-$victim"); do kill -9 "$pid" 2> /dev/null || true; done
wait "${host_pid[victim]}" 2> /dev/null || true
echo "host$victim stopped after $(($(wc -l < "$scratch/failing.log") - 1)) jobs"
wait "$run" 2> /dev/null || true
unset -f parallel
status=$(cat "$scratch/failing.status")
missing=()
for file in *.txt; do
    if ! "$bin/trimtail" < "$file" 2> /dev/null | cmp -s - "${file%.txt}.clean"; then missing+=("$file"); fi
done
named=$(sed -n 's/^not done: //p' "$scratch/failing.err")
if [ "$status" -eq 0 ] && [ ${#missing[@]} -eq 0 ]; then
    echo "failing host: every file delivered, status 0"
elif [ "$status" -ne 0 ] && [ "$named" = "${missing[*]}" ]; then
    echo "failing host: status $status, and the recipe names the ${#missing[@]} files not delivered: $named"
else
    echo "failing host: status $status, ${#missing[@]} files missing (${missing[*]}), named: '$named'"
    exit 1
fi
