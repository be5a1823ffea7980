#!/usr/bin/env bash
# Remakes docs/screensaver-preview.png: newyear-card.scr under Wine in the
# 200x150 preview window of a stand-in for its settings dialog
# (tests/win32/preview_host.exe), with a margin of the screen around it.
# Wine 8 puts nothing on the screen that one process draws into another's
# child window, so the card inside is the frame the screensaver read back
# from its own framebuffer (its test hook), placed where it plays inside the
# capture of the host window.
#
#   tests/e2e/make-screensaver-preview.sh [NATIVE_BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$here/build/native}"
tool="$build/tests/e2e/card-e2e-tool"
if [[ ! -x "$tool" ]]; then
  echo "make-screensaver-preview: $tool is missing; build it: cmake --build $build --target card-e2e-tool" >&2
  exit 1
fi
"$tool" preview "$here/docs/screensaver-preview.png"
