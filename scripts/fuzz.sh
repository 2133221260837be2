#!/usr/bin/env bash
# Fuzzes the picture decoders: each family (jpeg, png, gif, bmp with icons,
# webp, heif (HEIC and AVIF), tiff, wmf, emf; metafile: the metafile player
# on both kinds, stretched) for the given seconds, starting from the seed corpus in tests/fuzz/corpus (each
# seed is also run once whole; those in tests/fuzz/corpus/whole only so).
# New finds go to build/fuzz/corpus/<family>, crashes to build/fuzz/crashes/.
# Exits non-zero on the first finding.
#   scripts/fuzz.sh [seconds per family, default 10; 0 replays the corpus;
#                    ci: a fixed number of new inputs from a fixed seed] [family...]
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-10}
shift || true
families=("$@")
[ ${#families[@]} -gt 0 ] || families=(jpeg png gif bmp webp heif tiff wmf emf metafile)
B=build/fuzz
if [ ! -f "$B/build.ninja" ]; then
  cmake -S . -B "$B" -G Ninja -DZORVA_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$B" >/dev/null
mkdir -p "$B/crashes"
# 0 seconds: each file of the corpus once, no new inputs.
# ci: about ten seconds a family on CI's machine, the same inputs every run
# (a fixed seed and count, not a time), so a finding is one to look at, not luck.
declare -A ci_runs=([jpeg]=60000 [png]=300000 [gif]=30000 [bmp]=2000 [webp]=20000 [heif]=3000 [tiff]=20000 [wmf]=6000 [emf]=4000 [metafile]=900)
for f in "${families[@]}"; do
  case "$secs" in
    0) runs="-runs=0" ;;
    ci) runs="-seed=1 -runs=${ci_runs[$f]}" ;;
    *) runs="-max_total_time=$secs" ;;
  esac
  # New finds go to the first folder; ci starts from the kept corpus alone.
  work="$B/corpus/$f"
  [ "$secs" = ci ] && { work="$B/corpus-ci/$f"; rm -rf "$work"; }
  mkdir -p "$work"
  echo "fuzz_$f: $secs ${runs}"
  # Each seed once whole, with those in corpus/whole/<family>: longer than
  # the inputs made below (a two-thread JPEG), they would only be cut to
  # max_len there, and slow it.
  seeds=($(find tests/fuzz/corpus/"$f" tests/fuzz/corpus/whole/"$f" -type f 2>/dev/null || true))
  if [ ${#seeds[@]} -gt 0 ] && ! QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 \
    "$B/tests/fuzz/fuzz_$f" -rss_limit_mb=1024 -malloc_limit_mb=512 "${seeds[@]}" >"$B/seeds-$f.log" 2>&1; then
    grep -E "ERROR|SUMMARY|Running" "$B/seeds-$f.log" | tail -5
    echo "fuzz_$f found a fault in a seed"
    exit 1
  fi
  # A unit slower than 60 s counts as a hang (the machine may be busy: the
  # decoder process itself gives up after 10 s of its own CPU time).
  # Decoders never allocate past their own limit (64 MB here); libFuzzer's
  # limits catch anything that does.
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 \
    "$B/tests/fuzz/fuzz_$f" $runs -timeout=60 -rss_limit_mb=1024 -malloc_limit_mb=512 \
    -max_len=65536 -report_slow_units=60 -print_final_stats=1 -artifact_prefix="$B/crashes/$f-" \
    "$work" "tests/fuzz/corpus/$f" 2>&1 | grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)|ERROR|SUMMARY|Test unit written" || true
  # Slow units are kept for a look but are not faults.
  found=$(ls "$B/crashes" | grep -E "^$f-(crash|leak|oom|timeout)-" || true)
  if [ -n "$found" ]; then
    echo "fuzz_$f found a fault: $found"
    exit 1
  fi
done
