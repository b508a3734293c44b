#!/usr/bin/env bash
# Shows the five settings pages at the window's default size under Xvfb, checks
# that every label is shown in full and nothing overlaps, and saves each page as a
# PNG for a person to look at: BUILD_DIR/screenshots/settings_pages/ts_*.png
# (English) and ts_*_ru.png (Russian).
# Usage: settings_pages_screenshots.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
test_binary="$build/tests/gui/settings_pages_test"
out="$build/screenshots/settings_pages"

if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is missing (scripts/install-deps installs it)" >&2
  exit 77
fi
rm -rf "$out"
mkdir -p "$out"
KOVINTA_SCREENSHOTS="$out" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$test_binary" --gtest_filter='SettingsPages.EveryPageFitsTheWindowAtItsDefaultSize'
shopt -s nullglob
pictures=("$out"/*.png)
if [ ${#pictures[@]} -ne 10 ]; then
  echo "expected 10 pictures in $out, found ${#pictures[@]}" >&2
  exit 1
fi
printf '%s\n' "${pictures[@]}"
