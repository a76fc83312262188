#!/usr/bin/env bash
# Sets up, builds, and runs every test suite through ctest; then the Windows programs' tests
# under Wine; then the unit and program suites again under address and undefined-behaviour
# sanitizers, the threaded ones under the thread sanitizer, and each fuzz target for a moment;
# last a packager's plain Release build of the programs with GCC and with clang.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build-test
ctest --test-dir build-test --output-on-failure --parallel "$(nproc)" --timeout 600

# The Windows programs, cross-built, and every Windows test under Wine: the suites, the real
# programs, and the programs of both systems chatting together.
bash scripts/build-windows.sh build-mingw
bash tests/wine/run_wine_tests.sh build-mingw build-test

# Any sanitizer report, leaks at exit included, fails the suite that made it. The Qt window
# and the real binaries are left to the plain run.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
bash scripts/build.sh build-asan -DCHAT_SANITIZE=address -DCHAT_BUILD_BENCH=OFF
ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)" --timeout 600 \
  --label-exclude 'qt|system'

# The suites labelled `threaded` (they run programs in threads), once more under the thread
# sanitizer; only they are built there. Address randomisation is off for them (their test
# discovery at build time too): this sanitizer cannot start under some kernels' settings.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
norandom=(setarch "$(uname -m)" -R)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHAT_WERROR=ON \
  -DCHAT_SANITIZE=thread -DCHAT_BUILD_BENCH=OFF >/dev/null
"${norandom[@]}" cmake --build build-tsan --parallel "$(nproc)" --target threaded_tests
"${norandom[@]}" ctest --test-dir build-tsan --output-on-failure --parallel "$(nproc)" \
  --timeout 600 --label-regex threaded

# The fuzz targets, built by clang, a few seconds each over their kept corpus.
bash scripts/build_fuzz.sh
ctest --test-dir build-fuzz/fuzz --output-on-failure --parallel "$(nproc)"

# A packager's plain build, `cmake -DCMAKE_BUILD_TYPE=Release` and nothing more, with each
# compiler: no target of it may make warnings errors (GCC 12 gives false ones at -O3 inside
# std::string), and the two programs with every library they link must build. The suites and
# tools, already built above, are left out here: on 2 cores they would take 5 minutes.
for compiler in gcc:g++ clang:clang++; do
  dir=build-release-${compiler%%:*}
  CC=${compiler%%:*} CXX=${compiler#*:} cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    >/dev/null
  if grep -q -- '-Werror' "$dir/compile_commands.json"; then
    echo "FAIL: the plain Release build with ${compiler%%:*} makes warnings errors" >&2
    exit 1
  fi
  if ! cmake --build "$dir" --parallel "$(nproc)" --target chathost chatclient \
    >"$dir/build.log" 2>&1; then
    cat "$dir/build.log" >&2
    exit 1
  fi
  echo "plain Release build with ${compiler%%:*}: chathost and chatclient built," \
    "$(grep -c 'warning:' "$dir/build.log" || true) warnings reported"
done
