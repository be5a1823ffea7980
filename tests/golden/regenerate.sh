#!/usr/bin/env bash
# Rewrites the golden pictures from the current code, after a change of the
# look that is meant: frames 1 and 120 at 320x200 from the default Data/.
# Usage: tests/golden/regenerate.sh [build folder, default build/native]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${1:-$ROOT/build/native}
cmake --build "$BUILD" --target card-render card_data >/dev/null
"$BUILD/tools/card-render" --data "$BUILD/Data" --size 320x200 --frames 1,120 --out "$ROOT/tests/golden"
echo "Rewrote $ROOT/tests/golden/frame-000001.png and frame-000120.png; look at them before committing."
