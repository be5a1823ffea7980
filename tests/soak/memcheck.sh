#!/usr/bin/env bash
# Valgrind memcheck on short card-render runs: 180 frames at 64x64 (the first
# burst is launched, drawn and removed) writing PNG frames and a GIF, 20-frame
# MP4 and WebM clips, and the refusal of a folder without the pictures. Zero errors and no definite
# leaks, with the driver's own findings suppressed by valgrind.supp.
# Usage: tests/soak/memcheck.sh [build folder, default build/native]
set -uo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${1:-$ROOT/build/native}
RENDER="$BUILD/tools/card-render"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

memcheck() {
  valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
    --show-leak-kinds=definite --keep-debuginfo=yes \
    --suppressions="$ROOT/tests/soak/valgrind.supp" "$@"
}

status=0
memcheck "$RENDER" --data "$BUILD/pictures/Data" --size 64x64 --frames 1,180 --out "$scratch/out" \
  --gif "$scratch/out/short.gif" --gif-frames 150-180
[ $? -eq 0 ] || status=1
# Short videos, H.264 and VP9: the encoder, the container and the colour
# conversion (which reads a little past its input) over the card's frames.
for clip in short.mp4 short.webm; do
  memcheck "$RENDER" --data "$BUILD/Data" --quiet --size 64x64 --frames 1-20 --video "$scratch/out/$clip"
  [ $? -eq 0 ] || status=1
done
mkdir -p "$scratch/empty"
memcheck "$RENDER" --data "$scratch/empty" --size 64x64 --frames 1 --out "$scratch/none"
# The refusal itself is status 1; 99 means valgrind found something.
[ $? -eq 1 ] || status=1
[ ! -e "$scratch/none" ] || status=1
exit $status
