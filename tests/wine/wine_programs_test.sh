#!/usr/bin/env bash
# chathost.exe and chatclient.exe under Wine, driven like a user at the controls' places: the
# start-up lines and their colours, the operator opens a server, chatclient.exe joins through
# the name box and the colour dialog, the Linux chatclient joins too, all three write and
# read each other (a line with umlauts pasted in; Polish, an emoji and Chinese between the two
# clients, intact in the Win32 and the Qt window), the operator kicks chatclient.exe, and both
# programs close from their windows with exit code 0. A raw participant watches the wire.
# usage: wine_programs_test.sh CHATHOST_EXE CHATCLIENT_EXE LINUX_CHATCLIENT PARTICIPANT
#          X_CLOSE_WINDOW OUTPUT_DIR      (DISPLAY and WINEPREFIX set up by run_wine_tests.sh)
set -uo pipefail

host_exe=$1
client_exe=$2
chatclient=$3
participant=$4
close_window=$5
out=$6
here=$(dirname "$0")
source "$here/../system/x_session.sh"
source "$here/../system/chat_windows.sh"
source "$here/wine_session.sh"
x_display=$DISPLAY

fail() {
  x_snapshot "$out/last_failure"
  echo "FAIL: $*"
  x_snapshot "$out/wine_programs_test_failure"
  echo "--- participant output:"; cat -v "$work/participant.out" 2>/dev/null
  for log in "$work"/*.err; do echo "--- $log:"; cat "$log"; done
  exit 1
}
has() { grep -qaF -- "$1" "$work/participant.out" 2>/dev/null; }

port=$("$participant" --free-port)
[[ -n $port ]] || fail "no free port"

# The host window, its frame, and its start-up lines as the ready sign.
w_start "$host_exe" chathost
host_pid=$w_pid
host=$(x_window Chat-Server) || fail "the Chat-Server window did not appear"
w_frame "$host" 640 700
wait_for 100 w_log_has "$host" 400 300 "Hostname: " || fail "no start-up lines in the host's log"
startup=$(w_log "$host" 400 300)
mapfile -t lines <<<"${startup//$'\r'/}"
[[ ${lines[0]} == "Program erfolgreich gestartet!" ]] || fail "first line: ${lines[0]}"
[[ ${lines[1]} =~ ^Eigene\ IP-Adresse:\ [0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] ||
  fail "second line: ${lines[1]}"
[[ ${lines[2]} == "Hostname: "* ]] || fail "third line: ${lines[2]}"
# Colours: each line is 15 pixels of the log, which starts 10 pixels down; white, then magenta.
# A click below the lines takes the copy's selection off them first.
w_click "$host" 400 600
x_snapshot "$work/startup" "$host"
for row in 0 1 2; do
  region="400x9+$((206 + w_dx))+$((16 + 15 * row + w_dy))"
  colours=$(w_colours_in "$work/startup.png" "$region")
  want='#FF40FF'
  ((row == 0)) && want='#FFFFFF'
  grep -qx "$want" <<<"$colours" || fail "line $((row + 1)) is not drawn in $want: $colours"
  ((row == 0)) && grep -qx '#FF40FF' <<<"$colours" && fail "the first line shows magenta"
done

# The operator opens the server: the port field (90, 60), then "Host" (20, 30).
w_type_into "$host" 135 70 "$port"
w_click "$host" 100 40
"$participant" --port "$port" --name Tool --colour 255 --until "BOOT|SERVER_EXIT" --timeout 150 \
  >"$work/participant.out" 2>"$work/participant.err" &
watcher=$!
x_track $watcher
wait_for 200 has "BOOT|CLIENT_NEW|Tool|127.0.0.1|255" || fail "the participant was not admitted"

# chatclient.exe joins as Anna: port, "Join", the name box, then yellow from the basic colours.
w_start "$client_exe" chatclient
client_pid=$w_pid
anna=$(x_window Chat-Client) || fail "the Chat-Client window did not appear"
wait_for 100 w_log_has "$anna" 400 100 "Hostname: " || fail "no start-up lines in the client's log"
w_type_into "$anna" 135 70 "$port"
w_click "$anna" 100 40
w_dialog "Join\.\.\." || fail "no name box"
xdotool type --delay 20 Anna
xdotool key Return
w_dialog "Color" || fail "no colour dialog"
# The second swatch of the second row of Wine's basic colours is yellow, (255, 255, 0).
xdotool mousemove --window "$w_box" 44 74 click 1
xdotool key Return
wait_for 200 has "BOOT|CLIENT_NEW|Anna|" || fail "Anna did not join"
grep -qaE '^<< .*BOOT\|CLIENT_NEW\|Anna\|[0-9.]+\|65535([^0-9]|$)' "$work/participant.out" ||
  fail "Anna's colour from the dialog did not arrive"

# The Linux chatclient joins as Bob, below Anna.
join_client Bob "#60ff60" "$anna" || fail "Bob's client did not get through its boxes"
bob=$joined
xdotool windowmove "$bob" 641 400
wait_for 200 has "BOOT|CLIENT_NEW|Bob|" || fail "Bob did not join"

# Anna writes a line with umlauts; it must reach the wire as Windows-1252.
w_paste_into "$anna" 300 330 "Grüße aus Wine"
xdotool key Return
anna_line=$(printf 'COLOR|65535|Anna: Gr\xfc\xdfe aus Wine')
wait_for 100 has "$anna_line" || fail "Anna's line did not arrive in Windows-1252"
# Bob answers from Linux with the Send button (10, 320); Anna's log shows it.
type_into "$bob" 300 330 "Hallo von Linux"
click "$bob" 40 330
wait_for 100 has "COLOR|6356832|Bob: Hallo von Linux" || fail "Bob's line was not relayed"
wait_for 50 w_log_has "$anna" 400 100 "Bob: Hallo von Linux" || fail "Anna's log lacks Bob's line"
# Bob's Linux log shows Anna's line with its umlauts.
wait_for 50 q_log_has "$bob" 400 100 "Anna: Grüße aus Wine" || fail "Bob's log lacks Anna's line"
# The operator writes in the input row (80, 670).
w_type_into "$host" 300 680 "Hallo vom Host"
xdotool key Return
wait_for 100 has "Host: Hallo vom Host" || fail "the operator's line did not go out"
wait_for 50 w_log_has "$anna" 400 100 "Host: Hallo vom Host" || fail "Anna's log lacks the host"
wait_for 50 q_log_has "$bob" 400 100 "Host: Hallo vom Host" || fail "Bob's log lacks the host"
# Polish, an emoji and Chinese from Bob through chathost.exe: intact in Anna's Win32 log and
# in the host's; Anna's answer intact in Bob's Qt log; the raw participant, an old peer, gets
# them translated to Windows-1252 ("Ł" as "L", "ź" as "z").
unicode="Łódź 😀 你好 – „ja“"
printf %s "$unicode" | xclip -selection clipboard -i
click "$bob" 300 330
xdotool key --clearmodifiers ctrl+a ctrl+v
click "$bob" 40 330
wait_for 100 w_log_has "$anna" 400 100 "Bob: $unicode" || fail "Anna's log lacks Bob's $unicode"
wait_for 50 w_log_has "$host" 400 300 "Bob: $unicode" || fail "the host's log lacks $unicode"
wait_for 50 has "$(printf 'Bob: L\xf3dz ')" || fail "the participant did not get Bob's line translated"
w_paste_into "$anna" 300 330 "你好 Bob, $unicode"
xdotool key Return
wait_for 100 q_log_has "$bob" 400 100 "Anna: 你好 Bob, $unicode" ||
  fail "Bob's log lacks Anna's $unicode"
# Clicks below the lines take the Linux copy's selection off them for the pictures.
click "$bob" 400 280
# Clicks below the lines take the copies' selections off them for the pictures.
w_click "$anna" 400 290
w_click "$host" 400 600
sleep 0.5  # every window shows the lines
x_snapshot "$out/wine_chathost" "$host"
x_snapshot "$out/wine_chatclient" "$anna"
x_snapshot "$out/wine_programs_test_chatted"

# The operator kicks Anna: the list's first entry (20, 120), Down to the second, "Kick Client".
w_click "$host" 100 128
xdotool key Down
w_click "$host" 100 280
wait_for 100 w_log_has "$anna" 400 100 "Du wurdest vom Host gekickt!" || fail "Anna was not kicked"
wait_for 50 w_log_has "$host" 400 300 "Client Anna - " || fail "the host did not log the kick"

# Both programs close from their windows and end with 0.
"$close_window" "$anna" || fail "could not ask Anna's window to close"
x_wait "$client_pid" || fail "chatclient.exe ended with $?"
"$close_window" "$host" || fail "could not ask the host window to close"
x_wait "$host_pid" || fail "chathost.exe ended with $?"
x_wait "$watcher" || fail "the participant was not told that the host ended"
echo "PASS: chathost.exe and chatclient.exe on port $port with the Linux chatclient; screenshots in $out"
