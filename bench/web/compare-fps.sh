#!/usr/bin/env bash
# The HTML card's frame rate in headless Chromium (SwiftShader's WebGL) at
# 1280x720 and 1920x1080, beside the native program's on a private Xvfb with
# Mesa at the same sizes, in the same run, each over the same stretch of the
# card (from 2 s after its first frame: the first second is lighter than
# the rest); then the size of the page.
# A measurement, not a test: the figures depend on the machine.
#
#   bench/web/compare-fps.sh [SECONDS]
#
# Needs build/native (card-e2e-tool, newyear-card, card_data) and build/web
# (the page and its test build), and tests/web/node_modules.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
seconds=${1:-10}
from=2
tool="$ROOT/build/native/tests/e2e/card-e2e-tool"
page="$ROOT/build/web/tests/web/newyear-card-test.html"
for size in 1280x720 1920x1080; do
  node "$ROOT/bench/web/page-fps.js" "$page" "$size" "$seconds" "$from"
  "$tool" fps --build native --size "$size" --seconds "$seconds" --from "$from"
done
echo "newyear-card.html: $(stat -c %s "$ROOT/build/web/newyear-card.html") bytes"
