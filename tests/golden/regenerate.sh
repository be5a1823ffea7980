#!/usr/bin/env bash
# Rewrites the golden pictures from the current code, after a change of the
# look that is meant: frames 1 and 120 at 320x200 from the default pictures (the tests' own copy), and
# frame 60 drawn with the test's own pictures that have a top and a side, and
# frame 150 of the default pictures with the test's own greeting.
# Usage: tests/golden/regenerate.sh [build folder, default build/native]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${1:-$ROOT/build/native}
GOLDEN=$ROOT/tests/golden
cmake --build "$BUILD" --target card-render card_test_data card_golden_tests >/dev/null
"$BUILD/tools/card-render" --data "$BUILD/pictures/Data" --size 320x200 --frames 1,120 --out "$GOLDEN"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$BUILD/tests/golden/card_golden_tests" --write-oriented-pictures "$scratch/pictures"
"$BUILD/tools/card-render" --data "$scratch/pictures" --size 320x200 --frames 60 --out "$scratch"
cp "$scratch/frame-000060.png" "$GOLDEN/oriented-frame-000060.png"
"$BUILD/tests/golden/card_golden_tests" --write-greeting-pictures "$scratch/greeted"
"$BUILD/tools/card-render" --data "$scratch/greeted" --size 320x200 --frames 150 --out "$scratch"
cp "$scratch/frame-000150.png" "$GOLDEN/greeted-frame-000150.png"
echo "Rewrote frame-000001.png, frame-000120.png, oriented-frame-000060.png and greeted-frame-000150.png in $GOLDEN;"
echo "look at them before committing."
