#!/usr/bin/env bash
# Installs the Debian package that deb_test.sh left in OUT with apt-get, starts both installed
# programs on a private Xvfb, waits for their windows, closes them as a window manager would and
# checks that they end cleanly; removes the package again, so the machine is left as found.
set -euo pipefail
build=$1
out=$2
closer=$3
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/../system/x_session.sh"

[ -e "$build/client/chatclient" ] || skip "chatclient is not built yet: nothing to start but chathost"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo -n true 2>/dev/null || skip "installing a package needs root or password-less sudo"
  sudo="sudo -n"
fi
debs=("$out"/*.deb)
[ -f "${debs[0]}" ] || { fail "no package in $out: deb_test.sh makes it"; finish; }
deb=$(realpath "${debs[0]}")
if dpkg-query -W -f='${Status}' lanchat 2>/dev/null | grep -q 'install ok installed'; then
  skip "lanchat is installed on this machine already; this test would replace and remove it"
fi

# A package that will not go away cleanly fails the test, whatever the other checks said.
cleanup() {
  local status=$?
  x_stop
  if ! $sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q -o DPkg::Lock::Timeout=120 \
    lanchat >"$work/remove.log" 2>&1; then
    cat "$work/remove.log" >&2
    echo "FAIL: apt-get remove lanchat failed" >&2
    status=1
  elif [ -e /usr/bin/chathost ] || [ -e /usr/bin/chatclient ]; then
    echo "FAIL: the programs are still in /usr/bin after removing lanchat" >&2
    status=1
  fi
  x_cleanup
  exit "$status"
}
trap cleanup EXIT

apt=(env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends
  -o DPkg::Lock::Timeout=120 "$deb")
if ! $sudo "${apt[@]}" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  fail "apt-get install $deb failed"
  finish
fi
for app in chathost chatclient; do
  owner=$(dpkg-query -S "/usr/bin/$app" 2>/dev/null || true)
  [ "$owner" = "lanchat: /usr/bin/$app" ] || fail "/usr/bin/$app does not come from lanchat: '$owner'"
done
[ "$failures" -eq 0 ] || finish

if ! x_start 1300x760x24; then
  fail "Xvfb did not start"
  finish
fi
unset QT_QPA_PLATFORM

declare -A titles=([chathost]=Chat-Server [chatclient]=Chat-Client)
declare -A pid_of window_of
for app in chathost chatclient; do
  x_run "$work/$app.log" "/usr/bin/$app"
  pid_of[$app]=$x_last_pid
done
for app in chathost chatclient; do
  if ! window=$(x_window "${titles[$app]}"); then
    cat "$work/$app.log" >&2
    fail "the installed $app showed no window titled ${titles[$app]}"
  fi
  window_of[$app]=$window
done
x_snapshot "$out/installed-programs" || true
[ "$failures" -eq 0 ] || finish

for app in chathost chatclient; do
  "$closer" "${window_of[$app]}" || fail "could not ask the $app window to close"
done
for app in chathost chatclient; do
  pid=${pid_of[$app]}
  if ! timeout 20 tail --pid="$pid" -f /dev/null; then
    fail "$app did not end after its window was asked to close"
    continue
  fi
  status=0
  x_wait "$pid" || status=$?
  [ "$status" -eq 0 ] || { cat "$work/$app.log" >&2; fail "$app ended with exit code $status"; }
done

finish
