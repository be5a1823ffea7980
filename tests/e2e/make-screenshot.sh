#!/usr/bin/env bash
# Remakes docs/screenshot.png: the native card at 1920x1080 on a private Xvfb,
# about two seconds in (sprites, stars and a burst or two), halved to 960x540.
#
#   tests/e2e/make-screenshot.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$here/build/native}"
tool="$build/tests/e2e/card-e2e-tool"
if [[ ! -x "$tool" ]]; then
  echo "make-screenshot: $tool is missing; build it: cmake --build $build --target card-e2e-tool newyear-card card_data" >&2
  exit 1
fi
"$tool" screenshot "$here/docs/screenshot.png" --build native --size 1920x1080 --after 2.2 --scale 2
