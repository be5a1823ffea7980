#!/usr/bin/env bash
# Prints the card's frame rate at 1920x1080 on a private Xvfb, for the native
# program and for the Windows program under Wine, as Mesa's own HUD counts the
# buffer swaps (GALLIUM_HUD, kept invisible). A measurement, not a test.
#
#   tests/e2e/measure-fps.sh [BUILD_DIR] [SECONDS]
#
# BUILD_DIR is a native build folder with card-e2e-tool built (default
# build/native); the Windows program is the one its e2e settings name
# (CARD_WINDOWS_BUILD_DIR, build/windows by default).
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$here/build/native}"
seconds="${2:-10}"
tool="$build/tests/e2e/card-e2e-tool"
if [[ ! -x "$tool" ]]; then
  echo "measure-fps: $tool is missing; build it: cmake --build $build --target card-e2e-tool newyear-card card_data" >&2
  exit 1
fi
status=0
for program in native windows; do
  "$tool" fps --build "$program" --size 1920x1080 --seconds "$seconds" || status=1
done
exit $status
