#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test; then the random,
# real-window and package tests on a Release build too. The sanitizer build's CTest
# summary comes last.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORVA_SANITIZE=ON -DZORVA_BENCH=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build/test -j "$(nproc)"
# The picture decoders under the fuzzer: every file of the seed corpus, then
# a fixed set of new inputs made from it (the same on every run). Long runs
# are made by hand (scripts/fuzz.sh 1800).
scripts/fuzz.sh ci
# The JPEG decoder's two threads under ThreadSanitizer: the decoders and
# their test alone, in a build of their own.
cmake -S . -B build/tsan -G Ninja -DZORVA_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build/tsan -j "$(nproc)"
ctest --test-dir build/tsan --output-on-failure
# The random, real-window and package tests again on a Release build: no
# sanitizer holds freed memory back there, and the packages are made as the
# README makes them. Only the programs with what they install and the
# random tester are built for it.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVA_TESTS=ON -DZORVA_BENCH=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build/release -j "$(nproc)" --target zorva_product zorva_random
release=0
ctest --test-dir build/release --output-on-failure -j 2 -L 'random|e2e|package' || release=$?
# Benchmarks are run by hand with bench/run.sh (bench/README.md), never as tests.
status=0
ctest --test-dir build/test --output-on-failure -j 2 -LE bench || status=$?
[ "$release" -eq 0 ] || echo "The Release build's tests failed (their summary is above the last one)."
[ "$status" -ne 0 ] && exit "$status"
exit "$release"
