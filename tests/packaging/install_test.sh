#!/usr/bin/env bash
# Installs a build into a scratch root under /usr and checks what a desktop needs from it: both
# programs, a valid menu entry for each that starts it, its icon at every theme size, its
# AppStream metainfo (validated) and its man page (rendered without a warning).
set -euo pipefail
build=$1
source "$(dirname "$0")/common.sh"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
usr=$root/usr
sizes=(16 22 24 32 48 64 128 256)

for app in chathost chatclient; do
  if [ -x "$usr/bin/$app" ]; then
    :
  elif [ "$app" = chatclient ] && [ ! -e "$build/client/chatclient" ]; then
    pending="chatclient is not built yet"
  else
    fail "bin/$app is not installed"
  fi

  entry=$usr/share/applications/$app.desktop
  if [ ! -f "$entry" ]; then
    fail "share/applications/$app.desktop is not installed"
    continue
  fi
  # The validator prints hints and warnings with a zero exit code: any word from it is a fault.
  report=$(desktop-file-validate "$entry" 2>&1) || fail "$app.desktop does not validate"
  [ -z "$report" ] || fail "$app.desktop: $report"

  exec_line=$(desktop_key "$entry" Exec)
  [ "$exec_line" = "$app" ] || fail "$app.desktop: Exec is '$exec_line', expected '$app'"
  categories=$(desktop_key "$entry" Categories)
  [ "$categories" = "Network;Chat;InstantMessaging;" ] ||
    fail "$app.desktop: Categories is '$categories'"
  for key in Name GenericName Comment; do
    [ -n "$(desktop_key "$entry" "$key")" ] || fail "$app.desktop: no English $key"
    [ -n "$(desktop_key "$entry" "$key[de]")" ] || fail "$app.desktop: no German $key"
  done

  metainfo=$usr/share/metainfo/org.example.lanchat.$app.metainfo.xml
  if [ ! -f "$metainfo" ]; then
    fail "share/metainfo/org.example.lanchat.$app.metainfo.xml is not installed"
  elif command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net --pedantic "$metainfo" >"$root/appstream.log" 2>&1 ||
      fail "$app metainfo: $(cat "$root/appstream.log")"
    grep -qF "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo" ||
      fail "$app metainfo does not name $app.desktop"
  else
    pending="appstreamcli is not installed"
  fi

  manual=$usr/share/man/man1/$app.1.gz
  if [ ! -f "$manual" ]; then
    fail "share/man/man1/$app.1.gz is not installed"
  else
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "$app(1): $warnings"
    LC_ALL=C.UTF-8 man -l "$manual" 2>/dev/null | grep -q "^NAME" || fail "$app(1) has no NAME"
  fi

  icon=$(desktop_key "$entry" Icon)
  theme=$usr/share/icons/hicolor
  svg=$theme/scalable/apps/$icon.svg
  grep -q '<svg' "$svg" 2>/dev/null || fail "$app.desktop: Icon '$icon' has no SVG at $svg"
  for size in "${sizes[@]}"; do
    png=$theme/${size}x${size}/apps/$icon.png
    kind=$(file -b "$png" 2>/dev/null || true)
    case $kind in
      "PNG image data, $size x $size, 8-bit/color RGBA"*) ;;
      *) fail "$icon.png at ${size}x${size}: '$kind'" ;;
    esac
  done
done

finish
