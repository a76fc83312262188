#!/usr/bin/env bash
# Packs a build into the Debian package with CPack (into OUT, where the system test takes it) and
# checks its name, its declared Qt 6 dependencies, that it carries both programs with their
# desktop files, metainfo, man pages, copyright file and changelog, and that lintian finds no
# error and no warning in it.
set -euo pipefail
build=$1
out=$2
source "$(dirname "$0")/common.sh"

rm -rf "$out"
mkdir -p "$out"
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log" >&2
  fail "cpack -G DEB failed"
  finish
fi
debs=("$out"/*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  fail "expected one package in $out, found: ${debs[*]}"
  finish
fi
deb=${debs[0]}

package=$(dpkg-deb --field "$deb" Package)
[ "$package" = lanchat ] || fail "package name is '$package'"
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6; do
  [[ ", $depends," =~ ,\ $lib[\ ,] ]] || fail "Depends lacks $lib: $depends"
done

contents=$(dpkg-deb --contents "$deb" | awk '{ print $NF }')
expected=(./usr/share/applications/chathost.desktop ./usr/share/applications/chatclient.desktop
  ./usr/share/metainfo/org.example.lanchat.chathost.metainfo.xml
  ./usr/share/metainfo/org.example.lanchat.chatclient.metainfo.xml
  ./usr/share/man/man1/chathost.1.gz ./usr/share/man/man1/chatclient.1.gz
  ./usr/share/doc/lanchat/copyright ./usr/share/doc/lanchat/changelog.gz
  ./usr/share/icons/hicolor/scalable/apps/chathost.svg
  ./usr/share/icons/hicolor/256x256/apps/chatclient.png ./usr/bin/chathost)
if [ -e "$build/client/chatclient" ]; then
  expected+=(./usr/bin/chatclient)
else
  pending="chatclient is not built yet"
fi
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
icons=$(grep -c '^./usr/share/icons/hicolor/.*/apps/chat\(host\|client\)\.\(png\|svg\)$' <<<"$contents")
[ "$icons" -eq 18 ] || fail "the package holds $icons icons, expected 2 SVGs and 16 PNGs"

# Informational tags are left in the log for the reader; errors and warnings fail.
if command -v lintian >/dev/null; then
  lintian --display-info --pedantic --fail-on none "$deb" >"$out/lintian.log" 2>&1 ||
    fail "lintian did not run: $(cat "$out/lintian.log")"
  faults=$(grep -E '^[EW]: ' "$out/lintian.log" || true)
  [ -z "$faults" ] || fail "lintian: $faults"
else
  pending="lintian is not installed"
fi

finish
