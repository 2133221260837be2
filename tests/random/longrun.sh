#!/usr/bin/env bash
# The long random run, by hand: ACTIONS actions (default 1 000 000) spread
# over the seven programs, in runs of CHUNK actions with a fresh seed each.
#   tests/random/longrun.sh [ACTIONS] [FIRST_SEED]
# Env: ZORVA_RANDOM (the tester binary, default build/test/tests/random/zorva_random),
#      CHUNK (default 5000), JOBS (parallel runs, default 1), NICE (default 19).
# Failures are kept under $OUT (default build/random-longrun) with their replay command.
set -uo pipefail
cd "$(dirname "$0")/../.."
total=${1:-1000000}
seed=${2:-$(date +%s)}
chunk=${CHUNK:-5000}
jobs=${JOBS:-1}
tester=${ZORVA_RANDOM:-build/test/tests/random/zorva_random}
out=${OUT:-build/random-longrun}
programs=(homescape dialboard deskwork machinfo notejot startbar photoframe)
[ -x "$tester" ] || { echo "no tester at $tester: build the target zorva_random" >&2; exit 2; }
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen
# CI's sanitizer settings, with a smaller quarantine, shorter allocation stacks
# and no fill of new blocks: the same checks at about twice the speed.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:exitcode=23:intercept_tls_get_addr=0:new_delete_type_mismatch=0:quarantine_size_mb=32:malloc_context_size=8:max_malloc_fill_size=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:exitcode=24}

one() {   # program seed actions
  local log="$out/run-$1-$2.log"
  if nice -n "${NICE:-19}" "$tester" --program "$1" --seed "$2" --actions "$3" >"$log" 2>&1; then
    grep '^random ' "$log"; rm -f "$log"
  else
    echo "FAILED $1 seed $2 (exit $?): $log"
  fi
}

start=$(date +%s)
runs=0; done_actions=0
while [ "$done_actions" -lt "$total" ]; do
  for p in "${programs[@]}"; do
    [ "$done_actions" -lt "$total" ] || break
    n=$(( total - done_actions < chunk ? total - done_actions : chunk ))
    one "$p" "$seed" "$n" &
    seed=$((seed + 1)); runs=$((runs + 1)); done_actions=$((done_actions + n))
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  done
done | tee "$out/summary.txt"
wait
end=$(date +%s)
summary="$out/summary.txt"
actions=$(awk '/^random /{for(i=1;i<=NF;i++) if($i=="actions,") s+=$(i-1)} END{print s+0}' "$summary")
restarts=$(awk '/^random /{for(i=1;i<=NF;i++) if($i=="restarts,") s+=$(i-1)} END{print s+0}' "$summary")
failures=$(grep -c '^FAILED' "$summary")
echo "long run: $actions actions passed, $restarts restarts, $failures failed runs, $((end - start)) s" | tee -a "$summary"
[ "$failures" -eq 0 ]
