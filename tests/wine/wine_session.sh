# shellcheck shell=bash
# Running and driving the Windows programs under Wine, sourced after x_session.sh and
# chat_windows.sh. A prefix of our own per build folder, made once; a wineserver kept up for
# the test's life, started only after the X server (one started without a display makes
# later windows fail). Wine draws the window frames itself (Managed=N), so a point of a
# window's inner area lies a frame's width and a title bar's height into its X window.

# w_prefix FOLDER: makes or reuses the prefix in FOLDER and starts its wineserver.
w_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # Wine will not start without a home; a bare CI environment may lack one.
  export HOME=${HOME:-$work}
  unset WINEARCH
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    wineboot --init >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; return 1; }
    wineserver -w
    # Debian's Wine does not put its own fonts into a prefix; Courier New is not among them.
    cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Courier New' \
      /d 'Liberation Mono' /f >/dev/null 2>&1
    wineserver -w
  fi
  wineserver -p
  w_server=1
  wine wineboot >/dev/null 2>&1
}

# w_stop_server: ends the prefix's wineserver, and with it every Wine process of the prefix.
w_server=
w_stop_server() {
  [[ -n $w_server ]] || return 0
  wineserver -k 2>/dev/null || true
  w_server=
}

# w_start EXE NAME: starts the program; its process goes to `w_pid`, tracked. Each start is a
# first run: what a client kept in the prefix's registry before is forgotten.
w_pid=
w_start() {
  wine reg delete 'HKCU\Software\chatclient' /f >/dev/null 2>&1 || true
  wine "$1" >/dev/null 2>"$work/$2.err" &
  w_pid=$!
  x_track "$w_pid"
}

# w_frame WINDOW INNER_WIDTH INNER_HEIGHT: the frame of a program window, in w_dx and w_dy.
w_dx=0
w_dy=0
w_frame() {
  local width height
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH|HEIGHT)=')"
  width=$WIDTH height=$HEIGHT
  w_dx=$(((width - $2) / 2))
  w_dy=$((height - $3 - w_dx))
}

# w_click WINDOW X Y: clicks at a point of the inner area (w_frame's frame).
w_click() {
  xdotool windowfocus --sync "$1"
  xdotool mousemove --window "$1" $(($2 + w_dx)) $(($3 + w_dy)) click 1
}

# w_type_into WINDOW X Y TEXT: replaces the text of the edit field under the point. The
# system's plain edit control knows no Ctrl+A: the text is selected from its end.
w_type_into() {
  w_click "$1" "$2" "$3"
  xdotool key --clearmodifiers End shift+Home
  xdotool type --delay 20 "$4"
}

# w_paste_into WINDOW X Y TEXT: puts TEXT (UTF-8, as the program takes it too) into the
# edit field under the point through the clipboard; xdotool cannot type it reliably.
w_paste_into() {
  printf %s "$4" | xclip -selection clipboard -i
  w_click "$1" "$2" "$3"
  xdotool key --clearmodifiers End shift+Home ctrl+v
}

# w_log WINDOW X Y: the text of the log under the point, copied through the clipboard.
w_log() {
  printf '' | xclip -selection clipboard -i >/dev/null
  w_click "$1" "$2" "$3"
  xdotool key --clearmodifiers ctrl+a ctrl+c
  sleep 0.2
  timeout 5 xclip -selection clipboard -o 2>/dev/null
}

# w_log_has WINDOW X Y TEXT: the log under the point holds TEXT.
w_log_has() {
  w_log "$1" "$2" "$3" | grep -qF -- "$4"
}

# q_log_has WINDOW X Y TEXT: the same for a Linux program's Qt window, whose X window is its
# inner area (the clipboard holds UTF-8 there).
q_log_has() {
  printf '' | xclip -selection clipboard -i >/dev/null
  click "$1" "$2" "$3"
  xdotool key --clearmodifiers ctrl+a ctrl+c
  sleep 0.2
  timeout 5 xclip -selection clipboard -o 2>/dev/null | grep -qF -- "$4"
}

# w_dialog TITLE: waits for a dialog of that title and gives it the keyboard; its id in
# `w_box`.
w_box=
w_dialog() {
  w_box=$(x_window "$1") || return 1
  xdotool windowfocus --sync "$w_box"
}

# w_colour_at FILE X Y: the colour of one pixel of a picture, as #RRGGBB.
w_colour_at() {
  convert "$1" -crop "1x1+$2+$3" txt:- | grep -oE '#[0-9A-F]{6}' | head -1
}

# w_colours_in FILE WxH+X+Y: every colour in a region of a picture, one #RRGGBB a line.
w_colours_in() {
  convert "$1" -crop "$2" +repage -unique-colors txt:- | grep -oE '#[0-9A-F]{6}'
}
