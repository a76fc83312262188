#!/usr/bin/env bash
# Both real windows in a real X server at scale 1 and 2: at 2 the whole window is twice as
# large and every control keeps its place relative to the others. The four screenshots stay
# in the output folder.
# usage: dpi_system_test.sh CHATHOST CHATCLIENT OUTPUT_DIR
set -uo pipefail

chathost=$1
chatclient=$2
out=$3
source "$(dirname "$0")/x_session.sh"
x_need Xvfb xdotool import convert identify

fail() {
  echo "FAIL: $*"
  for log in "$work"/*.err; do
    [[ -e $log ]] && { echo "--- $(basename "$log"):"; cat "$log"; }
  done
  exit 1
}

# Room for both windows at scale 2.
x_start 2600x1500x24 || fail "Xvfb did not start"
# Only the factor under test scales the windows; the screen itself is at 96 dots per inch.
unset QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING
export QT_QPA_PLATFORM=xcb

# The value of one pixel of a picture, as ImageMagick writes it ("srgb(0,0,0)").
pixel() {
  convert "$1" -format "%[pixel:p{$2,$3}]" info:
}
is_black() {
  [[ $(pixel "$@") =~ ^(srgb|rgb)\(0,0,0\)$|^black$ ]]
}
# Whether the picture has a light pixel in the given rectangle (x y w h).
has_light() {
  local max
  max=$(convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace Gray -format "%[fx:maxima]" info:)
  awk -v max="$max" 'BEGIN { exit !(max > 0.8) }'
}

# A picture of window $1 in $2.png that shows the log's first start-up line, white below the
# log's top-left corner (200, 10), with the window scaled by $3.
picture_shows_log() {
  local s=$3
  x_snapshot "$2" "$1" && has_light "$2.png" $((205 * s)) $((12 * s)) $((200 * s)) $((12 * s))
}
snapshot() {
  wait_for 100 picture_shows_log "$@" || fail "$(basename "$2").png: the log's first line did not show"
}

size_of() {
  identify -format "%w %h" "$1"
}

declare -A width height
for s in 1 2; do
  x_run "$work/chathost-$s.err" env QT_SCALE_FACTOR=$s "$chathost"
  host_pid=$x_last_pid
  x_run "$work/chatclient-$s.err" env QT_SCALE_FACTOR=$s "$chatclient"
  client_pid=$x_last_pid
  host=$(x_window Chat-Server) || fail "scale $s: the Chat-Server window did not appear"
  client=$(x_window Chat-Client) || fail "scale $s: the Chat-Client window did not appear"
  snapshot "$host" "$out/dpi-host-$s" $s
  snapshot "$client" "$out/dpi-client-$s" $s
  for program in host client; do
    png="$out/dpi-$program-$s.png"
    read -r w h < <(size_of "$png")
    width[$program-$s]=$w
    height[$program-$s]=$h
    # The log's corner stays at (200, 10) of the table, in scaled pixels: black just inside
    # it, the button face just outside.
    is_black "$png" $((202 * s)) $((40 * s)) || fail "$program at $s: no log at (202, 40)"
    ! is_black "$png" $((196 * s)) $((40 * s)) || fail "$program at $s: the log is left of x 200"
  done
  x_stop "$host_pid" "$client_pid"
done

# The inner sizes of the tables at scale 1, and twice as much at 2; a window manager's frame
# may add a few pixels to each.
within() {
  local got=$1 want=$2 slack=$3
  ((got >= want && got <= want + slack))
}
declare -A inner=([host]="640 700" [client]="640 350")
for program in host client; do
  read -r iw ih <<<"${inner[$program]}"
  w1=${width[$program-1]} h1=${height[$program-1]} w2=${width[$program-2]} h2=${height[$program-2]}
  within "$w1" "$iw" 16 && within "$h1" "$ih" 40 ||
    fail "$program at scale 1 is ${w1}x${h1}, not ${iw}x${ih}"
  within "$w2" $((2 * iw)) 32 && within "$h2" $((2 * ih)) 80 ||
    fail "$program at scale 2 is ${w2}x${h2}, not twice ${iw}x${ih}"
  echo "$program: ${w1}x${h1} at scale 1, ${w2}x${h2} at scale 2"
done
echo "PASS: both windows scale as one; screenshots dpi-{host,client}-{1,2}.png in $out"
