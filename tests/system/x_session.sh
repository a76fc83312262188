# shellcheck shell=bash
# A private X server for the tests that drive real windows, sourced by them. It gives the test
# `work`, a scratch folder, and an exit trap that ends only the processes handed to x_track and
# not yet waited for, then removes `work`. A test with more to undo sets its own trap and calls
# x_cleanup from it. Safe under `set -e`.

readonly X_SKIP=77  # the exit code ctest is told means "skipped"

work=$(mktemp -d)
# The programs keep their settings in the scratch folder, not in the user's: every run starts
# as a first one, and leaves nothing behind.
export XDG_CONFIG_HOME=$work/config
x_pids=()  # started and not yet waited for
x_display=  # set once Xvfb runs

x_cleanup() {
  x_stop
  rm -rf "$work"
}
trap x_cleanup EXIT

# x_need TOOL...: ends the test as skipped when one of the tools is missing.
x_need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null && continue
    echo "SKIP: $tool is not installed (apt-get install xvfb xdotool imagemagick)"
    exit "$X_SKIP"
  done
}

# x_track PID...: processes for the exit trap to end.
x_track() {
  x_pids+=("$@")
}

# x_wait PID: waits for a tracked process, forgets it and returns its exit code.
x_wait() {
  local status=0 pid kept=()
  wait "$1" || status=$?
  for pid in "${x_pids[@]}"; do [[ $pid == "$1" ]] || kept+=("$pid"); done
  x_pids=("${kept[@]}")
  return "$status"
}

# x_stop [PID...]: ends the given tracked processes, or all of them, and forgets them.
x_stop() {
  local pid
  (($#)) || set -- "${x_pids[@]}"
  (($#)) || return 0
  local live
  live=" $(jobs -pr | tr '\n' ' ') "
  # Only what still runs as this shell's job: a number that ended may be another's by now.
  for pid in "$@"; do [[ $live == *" $pid "* ]] && kill "$pid" 2>/dev/null; done
  for pid in "$@"; do x_wait "$pid" 2>/dev/null || true; done
}

# wait_for TENTHS COMMAND...: waits up to TENTHS tenths of a second for the command to succeed.
wait_for() {
  local tenths=$1 i
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# x_start WxHxD: starts Xvfb with one screen of that size on a display it picks itself, so
# that tests in parallel do not clash, and points DISPLAY at it.
x_start() {
  local display pid attempt
  # Servers started at the same moment by other tests can race for one display number and
  # leave it unreachable: a server that cannot be reached is ended and another started.
  for attempt in 1 2 3; do
    rm -f "$work/display"
    mkfifo "$work/display"
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pid=$!
    x_track $pid
    if ! read -r -t 20 display <"$work/display"; then
      cat "$work/xvfb.log" >&2
      return 1
    fi
    # Asked twice, a moment apart: a server of an earlier test that is still going away can
    # take the new one's socket with it.
    if command -v xdpyinfo >/dev/null &&
      ! { xdpyinfo -display ":$display" >/dev/null 2>&1 && sleep 0.3 &&
        xdpyinfo -display ":$display" >/dev/null 2>&1; }; then
      x_stop $pid
      continue
    fi
    x_display=:$display
    export DISPLAY=$x_display
    # Qt would rather show the windows on the desktop's compositor.
    unset WAYLAND_DISPLAY
    return 0
  done
  return 1
}

# x_run ERRFILE COMMAND...: starts a window program in the background, tracked, its output
# dropped and its errors in ERRFILE; its id in x_last_pid. Returns once the program shows a
# window, has ended, or 20 seconds have passed; COMMAND must be the program or exec it (as
# env does), since its window is told by its process id. On a busy machine a program has
# been seen to find a server that answered a moment before refuse it; one that ends for that
# reason is started again, twice at most.
x_last_pid=
x_run() {
  local err=$1 attempt i live
  shift
  for attempt in 1 2 3; do
    "$@" >/dev/null 2>"$err" &
    x_last_pid=$!
    x_track "$x_last_pid"
    for ((i = 0; i < 400; i++)); do
      # Asked before the errors are read, so that a program that has ended has written them.
      live=" $(jobs -pr | tr '\n' ' ') "
      grep -q "could not connect to display" "$err" && break
      [[ $live == *" $x_last_pid "* ]] || return 0
      xdotool search --onlyvisible --pid "$x_last_pid" >/dev/null 2>&1 && return 0
      sleep 0.05
    done
    ((i < 400)) || return 0
    x_wait "$x_last_pid" || true
  done
  return 0
}

# x_window TITLE [ID...]: waits up to 20 seconds for a shown window whose title is all of
# TITLE (a regular expression) and that is none of the IDs; prints its id.
x_window() {
  local title=$1 id i
  shift
  for ((i = 0; i < 200; i++)); do
    for id in $(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null || true); do
      [[ " $* " == *" $id "* ]] || { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

# x_snapshot FILE [WINDOW]: a picture of the window, the whole screen by default, in FILE.png,
# or in FILE.xwd without ImageMagick. Never of a screen other than the private one.
x_snapshot() {
  local window=${2:-root}
  [[ -n $x_display ]] || return 1
  if command -v import >/dev/null; then
    import -display "$x_display" -window "$window" "$1.png" 2>/dev/null
  elif command -v xwd >/dev/null; then
    if [[ $window == root ]]; then
      xwd -display "$x_display" -root -silent -out "$1.xwd"
    else
      xwd -display "$x_display" -id "$window" -silent -out "$1.xwd"
    fi
  fi
}
