#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test; CTest's summary comes last.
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
# Benchmarks are run by hand (bench/README.md), never as tests.
exec ctest --test-dir build/test --output-on-failure -j 2 -LE bench
