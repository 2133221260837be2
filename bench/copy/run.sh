#!/usr/bin/env bash
# Copy throughput against cp and cp + sync: a 1 GiB file within one file
# system, across two (into /dev/shm), a sparse 8 GiB disk image holding
# 64 MiB of data (time and blocks used), and on a file system that clones
# (a loop-mounted btrfs image, where this machine allows one: root and
# mkfs.btrfs) at two sizes, where the time should not grow with the size.
#   bench/copy/run.sh [build-dir] [MiB] [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
B=${1:-build/release}
MIB=${2:-1024}
RUNS=${3:-3}
cmake --build "$B" --target bench_copy >/dev/null
W=$(mktemp -d "${TMPDIR:-/var/tmp}/bench-copy.XXXXXX")
S=$(mktemp -d /dev/shm/bench-copy.XXXXXX)
cleanup() {
    mountpoint -q "$W/btrfs" 2>/dev/null && umount "$W/btrfs"
    rm -rf "$W" "$S"
}
trap cleanup EXIT
mkdir -p "$W/a" "$W/b"

"$B/bin/bench_copy" "$MIB" "$W/a" "$W/b" "$RUNS" "within $(df --output=fstype "$W" | tail -1):"
"$B/bin/bench_copy" "$MIB" "$W/a" "$S" "$RUNS" "across $(df --output=fstype "$W" | tail -1) to tmpfs:"
"$B/bin/bench_copy" --sparse 8192 64 "$W/a" "$W/b" "$RUNS" "within $(df --output=fstype "$W" | tail -1):"

if [ "$(id -u)" = 0 ] && command -v mkfs.btrfs >/dev/null; then
    truncate -s $(( 3 * MIB + 512 ))M "$W/btrfs.img"
    mkfs.btrfs -q "$W/btrfs.img" >/dev/null
    mkdir -p "$W/btrfs"
    if mount -o loop "$W/btrfs.img" "$W/btrfs"; then
        mkdir -p "$W/btrfs/a" "$W/btrfs/b"
        "$B/bin/bench_copy" 64 "$W/btrfs/a" "$W/btrfs/b" "$RUNS" "btrfs (clones), small file:"
        "$B/bin/bench_copy" "$MIB" "$W/btrfs/a" "$W/btrfs/b" "$RUNS" "btrfs (clones), large file:"
    else
        echo "btrfs: the image could not be mounted here; no clone figures"
    fi
else
    echo "btrfs: needs root and mkfs.btrfs (Debian package btrfs-progs); no clone figures"
fi
