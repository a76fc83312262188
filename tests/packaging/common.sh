# Shared by the packaging tests: collected failures, and the skip code that ctest is told about.
readonly SKIP_CODE=77
failures=0
pending=""

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

skip() {
  echo "SKIP: $*"
  exit "$SKIP_CODE"
}

# desktop_key FILE KEY: the value of KEY in the [Desktop Entry] group of FILE.
desktop_key() {
  awk -v key="$2" '/^\[/ { group = $0; next }
    group == "[Desktop Entry]" && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$1"
}

# Ends the test: failed if any check failed, else skipped while a part is still missing.
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  [ -z "$pending" ] || skip "$pending (every other check passed)"
  echo "all checks passed"
}
