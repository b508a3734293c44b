#!/usr/bin/env bash
# Installs the build into a private DESTDIR and checks the tree it lays out: the
# files, the desktop entry, the AppStream metainfo (appstreamcli), the man
# page (groff's warnings on the compressed page) and both forms of the GNOME
# Shell extension (their metadata, and their code parsed by gjs or node).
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
  usr/share/doc/kovinta/README.md.gz \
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
# The man page names the version --version prints, and the README it points to.
man="$dest/usr/share/man/man1/kovinta.1.gz"
version=$("$build/bin/kovinta" --version 2>/dev/null | sed -n 's/^Kovinta //p')
if [ -e "$man" ]; then
  zcat "$man" | grep -q "^\.TH KOVINTA 1 .*\"Kovinta $version\"" ||
    { echo "man page footer is not Kovinta $version: $(zcat "$man" | grep '^\.TH')"; status=1; }
  zcat "$man" | grep -q 'README.md.gz' || { echo "man page does not point to the README"; status=1; }
fi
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
# The GNOME Shell extension in both forms, each in the folder of its uuid, as
# the shell looks them up: the script that GNOME 43 and 44 load, the ES module
# that 45 and later load. KOVINTA_IMPORTS_EXTENSION and KOVINTA_MODULES_EXTENSION
# hold "UUID VERSION..." as the build declares them.
extensions="$dest/usr/share/gnome-shell/extensions"
first_module_release=45  # GNOME Shell loads only ES modules from here on
# Whether `file` parses as a script (the form GNOME 43 and 44 load): by gjs,
# the shell's own engine, where it is installed, else by node.
parses_as_script() {
  if command -v gjs >/dev/null; then
    gjs -c 'new Function(new TextDecoder().decode(imports.gi.GLib.file_get_contents(ARGV[0])[1]));' "$1" 2>/dev/null
  else
    node --input-type=commonjs --check <"$1" 2>/dev/null
  fi
}
check_extension() {
  local form=$1 uuid=$2
  shift 2
  local dir="$extensions/$uuid"
  for file in extension.js metadata.json; do
    [ -f "$dir/$file" ] || { echo "missing: $dir/$file"; status=1; return; }
  done
  local declared
  declared=$(python3 -c 'import json, sys
m = json.load(open(sys.argv[1]))
print(m["uuid"], *m["shell-version"])' "$dir/metadata.json") ||
    { echo "$uuid: metadata.json does not read"; status=1; return; }
  [ "$declared" = "$uuid $*" ] ||
    { echo "$uuid: metadata.json declares \"$declared\", not \"$uuid $*\""; status=1; }
  for version in $*; do
    if { [ "$form" = imports ] && [ "$version" -ge $first_module_release ]; } ||
       { [ "$form" = modules ] && [ "$version" -lt $first_module_release ]; }; then
      echo "$uuid: the $form form cannot run on GNOME Shell $version"
      status=1
    fi
  done
  if ! command -v gjs >/dev/null && ! command -v node >/dev/null; then
    echo "neither gjs (Debian package gjs) nor node (nodejs) is installed: $uuid/extension.js not parsed"
    return
  fi
  if [ "$form" = imports ]; then
    parses_as_script "$dir/extension.js" || { echo "$uuid/extension.js does not parse as a script"; status=1; }
  elif command -v node >/dev/null; then
    node --input-type=module --check <"$dir/extension.js" ||
      { echo "$uuid/extension.js does not parse as an ES module"; status=1; }
    # A module, not a script that happens to parse as one: the shell of 45 and later imports it.
    ! parses_as_script "$dir/extension.js" || { echo "$uuid/extension.js is a script, not an ES module"; status=1; }
  else
    echo "node is not installed (Debian package nodejs): $uuid/extension.js not parsed as an ES module"
  fi
}
read -r -a imports_form <<<"${KOVINTA_IMPORTS_EXTENSION:?}"
read -r -a modules_form <<<"${KOVINTA_MODULES_EXTENSION:?}"
check_extension imports "${imports_form[@]}"
check_extension modules "${modules_form[@]}"
for version in "${imports_form[@]:1}"; do
  for other in "${modules_form[@]:1}"; do
    [ "$version" != "$other" ] || { echo "GNOME Shell $version is named by both forms"; status=1; }
  done
done
[ "${imports_form[0]}" != "${modules_form[0]}" ] || { echo "both forms have the uuid ${imports_form[0]}"; status=1; }
# Nothing else is installed there.
installed=$(ls "$extensions" 2>/dev/null | sort | tr '\n' ' ')
expected=$(printf '%s\n' "${imports_form[0]}" "${modules_form[0]}" | sort | tr '\n' ' ')
[ "$installed" = "$expected" ] || { echo "share/gnome-shell/extensions holds: $installed"; status=1; }
if [ $status -eq 0 ]; then echo "install tree complete"; fi
exit $status
