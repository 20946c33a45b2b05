#!/bin/sh
# CI's second build: every test under AddressSanitizer and
# UndefinedBehaviorSanitizer, then every fuzz target for a few seconds over
# its seeds. Run as root on Debian 12 after scripts/setup.sh --test.
#   scripts/ci_sanitizers.sh [FUZZ_SECONDS]   (seconds per target, default 7)
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-7}
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq clang libclang-rt-14-dev >/dev/null
# -O1 keeps the sanitized tests quick; the benchmarks are not built.
CC=clang CXX=clang++ cmake -S . -B build-asan -DTOLVANE_FUZZ=ON -DTOLVANE_BUILD_TESTS=ON \
    -DTOLVANE_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only" >/dev/null
cmake --build build-asan -j2
# Leaks are left to the fuzz runs: the window toolkit keeps what it
# allocates until the process ends. A request too large to allocate throws
# std::bad_alloc, as it does without the sanitizer.
ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure --parallel 2
# A fixed seed: the same inputs on every run, so a finding is a change's.
FUZZ_SEED=1 FUZZ_BUILD="$PWD/build-asan" tests/fuzz/run_fuzz.sh "$seconds"
