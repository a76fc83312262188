#!/usr/bin/env bash
# Sets up, builds, and runs every test suite through ctest; then the unit and program suites
# again under address and undefined-behaviour sanitizers, and each fuzz target for a moment.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build-test
ctest --test-dir build-test --output-on-failure --parallel "$(nproc)" --timeout 600

# Any sanitizer report, leaks at exit included, fails the suite that made it. The Qt window
# and the real binaries are left to the plain run.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
bash scripts/build.sh build-asan -DCHAT_SANITIZE=ON -DCHAT_BUILD_BENCH=OFF
ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)" --timeout 600 \
  --label-exclude 'qt|system'

# The fuzz targets, built by clang, a few seconds each over their kept corpus.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCHAT_SANITIZE=ON -DCHAT_FUZZ=ON -DCHAT_BUILD_TESTS=OFF -DCHAT_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target fuzz_all
ctest --test-dir build-fuzz/fuzz --output-on-failure --parallel "$(nproc)"
