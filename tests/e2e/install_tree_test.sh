#!/usr/bin/env bash
# Installs the build into a private DESTDIR and checks the tree it lays out.
set -euo pipefail
build=$1
shift
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
status=0
for file in \
  usr/bin/kovinta \
  usr/share/applications/kovinta.desktop \
  usr/share/icons/hicolor/scalable/apps/kovinta.svg \
  "$@"; do
  if [ ! -e "$dest/$file" ]; then
    echo "missing: $file"
    status=1
  fi
done
[ -x "$dest/usr/bin/kovinta" ] || { echo "not executable: usr/bin/kovinta"; status=1; }
grep -q '^Exec=kovinta' "$dest/usr/share/applications/kovinta.desktop" || { echo "desktop entry without Exec"; status=1; }
if [ $status -eq 0 ]; then echo "install tree complete"; fi
exit $status
