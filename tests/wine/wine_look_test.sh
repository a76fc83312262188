#!/usr/bin/env bash
# How chathost.exe and chatclient.exe look and take keys under Wine: the resources in the .exe
# files; both windows and the log's line pitch at 96 and at 144 DPI (a copy of the prefix with
# LogPixels 144); Ctrl+A, Ctrl+V and Ctrl+C in the port and address fields; a line pasted
# into chatclient.exe under a Polish locale (code page 1250) that shows intact in the host's
# log, its euro sign drawn as a glyph, and that a raw participant reads translated to
# Windows-1252; and Polish, an emoji and Chinese through the host back into the client's log,
# each drawn as a glyph. Screenshots go to OUT.
# usage: wine_look_test.sh CHATHOST_EXE CHATCLIENT_EXE PARTICIPANT OUT
#          (DISPLAY and WINEPREFIX set up by run_wine_tests.sh, a screen of 1000x1100 or more)
set -uo pipefail

host_exe=$1
client_exe=$2
participant=$3
out=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../system/x_session.sh"
source "$here/wine_session.sh"
prefix96=$WINEPREFIX
x_display=$DISPLAY

fail() {
  echo "FAIL: $*"
  x_snapshot "$out/wine_look_test_failure"
  echo "--- participant output:"; cat -v "$work/participant.out" 2>/dev/null
  exit 1
}
has() { grep -qaF -- "$1" "$work/participant.out" 2>/dev/null; }
pixels() { python3 "$here/look_pixels.py" "$@"; }

# The resources, read back from each PE file.
for exe in "$host_exe" "$client_exe"; do
  name=$(basename "$exe" .exe)
  rc=$(x86_64-w64-mingw32-windres -i "$exe" -O rc 2>/dev/null) || fail "$name: no resources"
  for want in RT_MANIFEST RT_GROUP_ICON VERSIONINFO '"\020\020\000\000"' '"\000\000\000\000"'; do
    grep -qF -- "$want" <<<"$rc" || fail "$name: no $want among the resources"
  done
  manifest=$(strings "$exe")
  for want in Microsoft.Windows.Common-Controls 'version="6.0.0.0"' 'PerMonitorV2, PerMonitor' \
    '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm' \
    '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' 'level="asInvoker"'; do
    grep -qF -- "$want" <<<"$manifest" || fail "$name: the manifest lacks $want"
  done
  version=$(strings -el "$exe")
  for want in "ProductName" "LAN-Chat $name" "FileVersion" "1.0.0" "$name.exe" \
    "im lokalen Netz"; do
    grep -qF -- "$want" <<<"$version" || fail "$name: the version information lacks $want"
  done
done

# look DPI: both windows at the prefix's DPI; their outer sizes must be the tables' inner
# sizes scaled, plus a frame, and the log's lines a pitch that grows with the font.
pitch=()
look() {
  local dpi=$1 id width height
  for program in "$host_exe:Chat-Server:640:700:host" "$client_exe:Chat-Client:640:350:client"; do
    IFS=: read -r exe title inner_w inner_h which <<<"$program"
    w_start "$exe" "$which$dpi"
    id=$(x_window "$title") || fail "no $title window at $dpi DPI"
    eval "$(xdotool getwindowgeometry --shell "$id" | grep -E '^(WIDTH|HEIGHT)=')"
    width=$((inner_w * dpi / 96)) height=$((inner_h * dpi / 96))
    ((WIDTH - width >= 0 && WIDTH - width <= 20 && HEIGHT - height >= 15 &&
      HEIGHT - height <= 60)) ||
      fail "$which at $dpi DPI is ${WIDTH}x$HEIGHT, not ${width}x$height and a frame"
    w_frame "$id" "$width" "$height"
    wait_for 100 w_log_has "$id" $((400 * dpi / 96)) $((100 * dpi / 96)) "Hostname: " ||
      fail "no start-up lines at $dpi DPI"
    w_click "$id" $((400 * dpi / 96)) $((300 * dpi / 96))
    sleep 0.3
    x_snapshot "$out/wine_${which}_${dpi}dpi" "$id"
    # The log starts at (200, 10) of the 96-DPI layout; its first lines, measured in the host.
    if [[ $which == host ]]; then
      pitch[dpi]=$(pixels pitch "$out/wine_host_${dpi}dpi.png" $((205 * dpi / 96 + w_dx)) \
        $((12 * dpi / 96 + w_dy)) $((400 * dpi / 96)) $((100 * dpi / 96))) ||
        fail "no lines to measure at $dpi DPI"
      echo "at $dpi DPI: the log's line pitch is ${pitch[dpi]} pixels"
    fi
    x_stop "$w_pid"
  done
  w_stop_server
}

look 96
prefix144=${prefix96}-144dpi
if [[ ! -f $prefix144/system.reg ]]; then
  rm -rf "$prefix144"
  cp -a "$prefix96" "$prefix144"
  WINEPREFIX=$prefix144 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
    /d 144 /f >/dev/null 2>&1
  WINEPREFIX=$prefix144 wineserver -w
fi
w_prefix "$prefix144" || fail "no 144-DPI prefix"
look 144
w_prefix "$prefix96" || fail "the prefix did not start again"
# A 12-point font: 16 pixels at 96 DPI, 24 at 144; the pitch a little more, and half as much
# again at 144.
((pitch[96] >= 16 && pitch[96] <= 22)) || fail "the pitch at 96 DPI is ${pitch[96]}"
((pitch[144] >= 24 && pitch[144] <= 33)) || fail "the pitch at 144 DPI is ${pitch[144]}"
((2 * pitch[144] - 3 * pitch[96] <= 3 && 3 * pitch[96] - 2 * pitch[144] <= 3)) ||
  fail "the pitch does not grow with the DPI: ${pitch[96]} and ${pitch[144]}"

# field_text WINDOW X Y: the whole text of the field under the point, through Ctrl+A, Ctrl+C.
field_text() {
  printf '' | xclip -selection clipboard -i >/dev/null
  w_click "$1" "$2" "$3"
  xdotool key --clearmodifiers ctrl+a ctrl+c
  sleep 0.2
  timeout 5 xclip -selection clipboard -o 2>/dev/null
}

# The host under a Polish locale too: it opens a server that a raw participant watches.
mkdir -p "$work/locale"
localedef -i pl_PL -f UTF-8 "$work/locale/pl_PL.UTF-8" >/dev/null 2>&1 ||
  [[ -d $work/locale/pl_PL.UTF-8 ]] || fail "no Polish locale could be made"
export LOCPATH=$work/locale LC_ALL=pl_PL.UTF-8
w_stop_server
w_prefix "$prefix96" || fail "no Wine under the Polish locale"
port=$("$participant" --free-port)
w_start "$host_exe" chathost
host=$(x_window Chat-Server) || fail "no Chat-Server window"
w_frame "$host" 640 700
wait_for 100 w_log_has "$host" 400 300 "Hostname: " || fail "no start-up lines in the host"

# The port field: Ctrl+A then typing replaces the preset; Ctrl+V takes a number, not a word.
w_click "$host" 135 70
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 6667
[[ $(field_text "$host" 135 70) == 6667 ]] || fail "Ctrl+A and typing gave $(field_text "$host" 135 70)"
printf '%s' "$port" | xclip -selection clipboard -i >/dev/null
w_click "$host" 135 70
xdotool key --clearmodifiers ctrl+a ctrl+v
[[ $(field_text "$host" 135 70) == "$port" ]] || fail "the pasted port did not replace the text"
printf 'Port' | xclip -selection clipboard -i >/dev/null
w_click "$host" 135 70
xdotool key --clearmodifiers End ctrl+v
[[ $(field_text "$host" 135 70) == "$port" ]] || fail "the port field took a pasted word"
w_click "$host" 100 40
"$participant" --port "$port" --name Tool --colour 255 --until "BOOT|SERVER_EXIT" --timeout 150 \
  >"$work/participant.out" 2>"$work/participant.err" &
watcher=$!
x_track $watcher
wait_for 200 has "BOOT|CLIENT_NEW|Tool|" || fail "the participant was not admitted"

# The client: the address field takes a pasted dotted address and Ctrl+A selects all of it,
# which Ctrl+C copies and a typed number replaces.
w_start "$client_exe" chatclient
anna=$(x_window Chat-Client) || fail "no Chat-Client window"
w_frame "$anna" 640 350
wait_for 100 w_log_has "$anna" 400 100 "Hostname: " || fail "no start-up lines in the client"
printf ' 10.20.30.40\n' | xclip -selection clipboard -i >/dev/null
w_click "$anna" 100 100
xdotool key --clearmodifiers ctrl+v
[[ $(field_text "$anna" 100 100) == 10.20.30.40 ]] ||
  fail "the pasted address gave $(field_text "$anna" 100 100)"
w_click "$anna" 150 100
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 127
[[ $(field_text "$anna" 150 100) == 127.0.0.0 ]] ||
  fail "Ctrl+A and 127 gave $(field_text "$anna" 150 100)"
xdotool key --clearmodifiers ctrl+a Right 0 Right 0 Right 1
[[ $(field_text "$anna" 100 100) == 127.0.0.1 ]] ||
  fail "the address is $(field_text "$anna" 100 100)"
w_click "$anna" 135 70
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "$port"

# Anna joins and pastes a line with Polish letters, quotes and the euro sign.
w_click "$anna" 100 40
w_dialog "Join\.\.\." || fail "no name box"
xdotool type --delay 20 Anna
xdotool key Return
# Its title in Polish shows that Wine took the locale, and with it code page 1250.
w_dialog "Kolor" || fail "no colour dialog in Polish"
xdotool mousemove --window "$w_box" 44 74 click 1
xdotool key Return
wait_for 200 has "BOOT|CLIENT_NEW|Anna|" || fail "Anna did not join"
w_paste_into "$anna" 300 330 "Łódź „Zitat“ €"
xdotool key Return
# The old peer gets the nearest letters where Windows-1252 has none: "Ł" as "L", "ź" as "z".
line=$(printf 'Anna: L\xf3dz ')
wait_for 100 has "$line" || fail "Anna's line did not arrive translated to Windows-1252"
wait_for 50 w_log_has "$host" 400 300 "Anna: Łódź „Zitat“ €" || fail "the host's log lacks it"
w_click "$host" 400 600
sleep 0.3
x_snapshot "$work/euro" "$host"
pixels glyph "$work/euro.png" $((205 + w_dx)) $((12 + w_dy)) 420 200 ||
  fail "the euro sign in the host's log is no glyph"

# Polish, an emoji and Chinese: relayed by the host, shown in the client's log as they were
# written and drawn as glyphs, not as the boxes of characters the fonts lack.
unicode="Łódź 😀 你好 – „ja“"
w_paste_into "$anna" 300 330 "$unicode"
xdotool key Return
wait_for 100 w_log_has "$anna" 400 100 "Anna: $unicode" || fail "the client's log lacks $unicode"
wait_for 50 w_log_has "$host" 400 300 "Anna: $unicode" || fail "the host's log lacks $unicode"
w_click "$anna" 400 290
sleep 0.3
x_snapshot "$out/wine_chatclient_unicode" "$anna"
# Each on a line of its own, so that it is the last character there; the region is the
# client's whole log, so that its last line is never cut at the region's foot.
for glyph in 好 😀; do
  w_paste_into "$anna" 300 330 "$glyph"
  xdotool key Return
  wait_for 100 w_log_has "$anna" 400 100 "Anna: $glyph" || fail "the client's log lacks $glyph"
  w_click "$anna" 400 290
  sleep 0.3
  x_snapshot "$work/glyph" "$anna"
  pixels glyph "$work/glyph.png" $((205 + w_dx)) $((12 + w_dy)) 420 296 ||
    fail "$glyph in the client's log is no glyph"
done
# The check itself: a character of the private use area, which no font here has, is a box.
w_paste_into "$anna" 300 330 $'\xee\x80\x80'
xdotool key Return
wait_for 100 w_log_has "$anna" 400 100 $'Anna: \xee\x80\x80' || fail "the client's log lacks U+E000"
w_click "$anna" 400 290
sleep 0.3
x_snapshot "$work/glyph" "$anna"
pixels glyph "$work/glyph.png" $((205 + w_dx)) $((12 + w_dy)) 420 296 &&
  fail "the glyph check did not see the box of U+E000"

w_stop_server
echo "PASS: resources, 96 and 144 DPI (pitch ${pitch[96]} and ${pitch[144]}), the fields' keys, code page 1250 as UTF-8, $unicode in the client's log"
