#!/usr/bin/env bash
# Sets up, builds, and runs every test suite through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build-test
ctest --test-dir build-test --output-on-failure --parallel "$(nproc)" --timeout 600
