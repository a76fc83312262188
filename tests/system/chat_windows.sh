# shellcheck shell=bash
# Driving the real chat windows with xdotool at the control tables' coordinates, sourced after
# x_session.sh by the tests and tools that join real clients. There is no window manager, so
# every action gives the window the keyboard first.

# click WINDOW X Y: clicks at a point of the window's inner area.
click() {
  xdotool windowfocus --sync "$1"
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# type_into WINDOW X Y TEXT: replaces the text of the edit field under the point.
type_into() {
  click "$1" "$2" "$3"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$4"
}

# focus_dialog TITLE: gives the keyboard to a dialog once it shows.
focus_dialog() {
  local id
  id=$(x_window "$1") || return 1
  xdotool windowfocus --sync "$id"
}

# join_client NAME HTML [KNOWN_ID...]: starts the caller's $chatclient, joins it to $port
# under NAME with the colour HTML typed into the colour dialog, and leaves its window id in
# `joined`. Runs in the caller's shell, so that the client is one of its tracked processes.
joined=
join_client() {
  local name=$1 html=$2
  shift 2
  x_run "$work/chatclient-$name.err" env QT_QPA_PLATFORM=xcb "$chatclient"
  joined=$(x_window Chat-Client "$@") || return 1
  # The port field (90, 60), then "Join" (20, 30).
  type_into "$joined" 135 70 "$port"
  click "$joined" 100 40
  focus_dialog "Join\.\.\." || return 1
  xdotool type --delay 20 "$name"
  xdotool key Return
  focus_dialog "Farbauswahl" || return 1
  # In German "&Helligkeit:" shares the mnemonic and comes first; the second goes to "&HTML:".
  xdotool key alt+h alt+h ctrl+a
  xdotool type --delay 20 "$html"
  xdotool key Return
}
