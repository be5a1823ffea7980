#!/usr/bin/env bash
# The full soak: card-render for 100,000 frames (about 28 minutes of
# animation) with memory figures at frame 10,000 and at the end, checked as
# the bounded CTest soak checks them (CheckFlatMemory.cmake).
# Usage: tests/soak/soak.sh [build folder, default build/native] [frames] [mark]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${1:-$ROOT/build/native}
FRAMES=${2:-100000}
MARK=${3:-10000}
exec cmake -DCARD_RENDER="$BUILD/tools/card-render" -DCARD_DATA="$BUILD/pictures/Data" \
  -DFRAMES="$FRAMES" -DMARK="$MARK" -P "$ROOT/tests/soak/CheckFlatMemory.cmake"
