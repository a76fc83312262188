#!/usr/bin/env bash
# Configures the fuzz build folder build-fuzz (clang, address and undefined-behaviour
# sanitizers, libFuzzer, warnings as errors) and builds every fuzz target; test.sh and
# fuzz.sh both use it.
set -euo pipefail
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCHAT_WERROR=ON -DCHAT_SANITIZE=address -DCHAT_FUZZ=ON -DCHAT_BUILD_TESTS=OFF \
  -DCHAT_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target fuzz_all
