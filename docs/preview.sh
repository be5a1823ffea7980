#!/usr/bin/env bash
# Makes docs/preview.gif, the README's animation, with card-render: four
# seconds of steady running (frames 121-360) drawn at 960x540, shown at
# 480x270 and 15 frames per second, under 2 MB.
# Usage: docs/preview.sh [build folder, default build/native]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${1:-$ROOT/build/native}
cmake --build "$BUILD" --target card-render card_test_data >/dev/null
"$BUILD/tools/card-render" --data "$BUILD/pictures/Data" --size 960x540 \
    --gif "$ROOT/docs/preview.gif" --gif-frames 121-360 --gif-step 4 --gif-size 480x270
ls -l "$ROOT/docs/preview.gif"
