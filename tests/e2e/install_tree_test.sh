#!/usr/bin/env bash
# Installs the build into a private DESTDIR and checks the tree it lays out: the
# files, the desktop entry, the AppStream metainfo (appstreamcli) and the man
# page (groff's warnings on the compressed page).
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
  usr/share/metainfo/io.github.kovinta.Kovinta.metainfo.xml \
  usr/share/man/man1/kovinta.1.gz \
  usr/share/doc/kovinta/changelog.gz \
  usr/share/doc/kovinta/copyright \
  "$@"; do
  if [ ! -e "$dest/$file" ]; then
    echo "missing: $file"
    status=1
  fi
done
[ -x "$dest/usr/bin/kovinta" ] || { echo "not executable: usr/bin/kovinta"; status=1; }
# A launcher's "open with" hands links over as arguments.
grep -qx 'Exec=kovinta %U' "$dest/usr/share/applications/kovinta.desktop" ||
  { echo "desktop entry does not take links: $(grep '^Exec' "$dest/usr/share/applications/kovinta.desktop")"; status=1; }
metainfo="$dest/usr/share/metainfo/io.github.kovinta.Kovinta.metainfo.xml"
if [ -e "$metainfo" ]; then
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" || { echo "metainfo does not validate"; status=1; }
    grep -q '<launchable type="desktop-id">kovinta.desktop</launchable>' "$metainfo" ||
      { echo "metainfo does not launch kovinta.desktop"; status=1; }
  else
    echo "appstreamcli is not installed (Debian package appstream): metainfo not validated"
  fi
fi
man="$dest/usr/share/man/man1/kovinta.1.gz"
if [ -e "$man" ]; then
  if command -v groff >/dev/null; then
    warnings=$(gzip -dc "$man" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || { echo "man page warnings: $warnings"; status=1; }
    page=$(gzip -dc "$man" | groff -man -Tutf8 -P-cbou 2>/dev/null)
    for section in SYNOPSIS "EXIT STATUS" FILES "SETTINGS FILE" "--download" "kovinta.ini" 130; do
      grep -q -- "$section" <<<"$page" || { echo "man page lacks: $section"; status=1; }
    done
    # Where a bare --save name goes, and the sixth kind of link.
    for phrase in "relative to the working folder" "a list of videos"; do
      gzip -dc "$man" | grep -q -- "$phrase" || { echo "man page lacks: $phrase"; status=1; }
    done
  else
    echo "groff is not installed (Debian package groff-base): man page not checked"
  fi
fi
if [ $status -eq 0 ]; then echo "install tree complete"; fi
exit $status
