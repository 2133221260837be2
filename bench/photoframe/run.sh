#!/usr/bin/env bash
# Photoframe: open-to-painted time and peak memory on a 6000 x 4000 JPEG made
# for the run, against a full decode and against vipsthumbnail.
#   bench/photoframe/run.sh [build-dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
B=${1:-build/release}
[ -x "$B/bin/bench_photoframe" ] || cmake --build "$B" --target bench_photoframe >/dev/null
command -v vipsthumbnail >/dev/null || { echo "vipsthumbnail is missing (Debian package libvips-tools)"; exit 1; }
XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)} "$B/bin/bench_photoframe" run "${2:-7}"
