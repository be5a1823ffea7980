#!/usr/bin/env bash
# card-render's clips beside their two halves, measured in one run at
# 1920x1080 and 60 frames/s: the MP4 (and the WebM) as card-render writes
# it, the drawing alone (--frames-total, nothing written), and ffmpeg
# encoding the very same frames alone from raw RGB in memory; the ratio is
# card-render's rate over the slower of the two halves. Then card-render's
# peak memory for 150 and 600 frames. Every figure is the whole process,
# start-up included, timed from outside. A measurement, not a test.
#
#   bench/clip-side-by-side.sh CARD_RENDER DATA_FOLDER
#
# CLIP_FRAMES (300) sets the length of the clips timed for speed; CORES, a
# CPU list for taskset, pins every run to the same cores. Progress goes to
# stderr; the table, printed once everything is measured, to stdout.
set -euo pipefail

render=$1
data=$2
frames=${CLIP_FRAMES:-300}
size=1920x1080
fps=60
pin=()
if [ -n "${CORES:-}" ]; then
  pin=(taskset -c "$CORES")
fi
for tool in ffmpeg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "clip-side-by-side: $tool is missing" >&2; exit 1; }
done

scratch=$(mktemp -d /tmp/card-clip-side-XXXXXX)
raw=$(mktemp /dev/shm/card-clip-frames-XXXXXX.rgb)
trap 'rm -rf "$scratch" "$raw"' EXIT

say() { echo "clip-side-by-side: $*" >&2; }

# Runs a command pinned to the cores, its output to a log; sets seconds and
# peak_kib from GNU time's report.
measure() {
  local log=$scratch/time.txt
  if ! "${pin[@]}" /usr/bin/time -f '%e %M' -o "$log" "$@" >"$scratch/out.txt" 2>&1; then
    cat "$scratch/out.txt" >&2
    return 1
  fi
  read -r seconds peak_kib <"$log"
}

rate() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.1f", n / s }'; }
ratio() { awk -v a="$1" -v b="$2" -v c="$3" 'BEGIN { m = (b < c) ? b : c; printf "%.2f", a / m }'; }

say "writing $frames frames at $size as PNG, then as raw RGB for ffmpeg (untimed)"
"$render" --data "$data" --quiet --size "$size" --fps "$fps" --frames "1-$frames" --out "$scratch/png"
ffmpeg -nostdin -loglevel error -y -framerate "$fps" -i "$scratch/png/frame-%06d.png" -frames:v "$frames" \
  -f rawvideo -pix_fmt rgb24 "$raw"
rm -rf "$scratch/png"

say "drawing alone"
measure "$render" --data "$data" --quiet --size "$size" --fps "$fps" --frames-total "$frames"
draw_fps=$(rate "$frames" "$seconds")

# ffmpeg's input: the frames in memory, converted to limited-range BT.709
# yuv420p as card-render stores them.
input=(-nostdin -loglevel error -y -f rawvideo -pix_fmt rgb24 -s "$size" -framerate "$fps" -i "$raw"
  -vf scale=out_color_matrix=bt709:out_range=tv -pix_fmt yuv420p -colorspace bt709 -color_primaries bt709
  -color_trc bt709 -color_range tv -g $((2 * fps)))
# H.264: card-render's preset and quality, with ffmpeg's own choice of
# everything else (threads included). VP9: card-render's settings, its
# threads too (one per core, at most 8).
threads=$("${pin[@]}" nproc)
[ "$threads" -gt 8 ] && threads=8
x264=(-c:v libx264 -preset faster -crf 20 -profile:v high)
vp9=(-c:v libvpx-vp9 -deadline good -cpu-used 5 -crf 32 -b:v 0 -row-mt 1 -lag-in-frames 0 -threads "$threads")

declare -A clip_fps ffmpeg_fps ffmpeg_line peak
for kind in mp4 webm; do
  if [ "$kind" = mp4 ]; then settings=("${x264[@]}"); else settings=("${vp9[@]}"); fi
  say "$kind: ffmpeg alone"
  measure ffmpeg "${input[@]}" "${settings[@]}" "$scratch/ffmpeg.$kind"
  ffmpeg_fps[$kind]=$(rate "$frames" "$seconds")
  ffmpeg_line[$kind]="ffmpeg ${input[*]} ${settings[*]} out.$kind"
  say "$kind: card-render"
  measure "$render" --data "$data" --quiet --size "$size" --fps "$fps" --frames "1-$frames" --video "$scratch/card.$kind"
  clip_fps[$kind]=$(rate "$frames" "$seconds")
  for length in 150 600; do
    say "$kind: peak memory of $length frames"
    measure "$render" --data "$data" --quiet --size "$size" --fps "$fps" --frames "1-$length" \
      --video "$scratch/card.$kind"
    peak[$kind-$length]=$(awk -v k="$peak_kib" 'BEGIN { printf "%.0f", k / 1024 }')
  done
done

echo
echo "Clips at $size, $fps frames/s, $frames frames${CORES:+, on cores $CORES} (frames/s of the whole process)"
printf '%-6s %12s %14s %14s %8s %14s %14s\n' "" "card-render" "drawing alone" "ffmpeg alone" "ratio" \
  "peak 150 fr." "peak 600 fr."
for kind in mp4 webm; do
  printf '%-6s %12s %14s %14s %8s %11s MB %11s MB\n' "$kind" "${clip_fps[$kind]}" "$draw_fps" \
    "${ffmpeg_fps[$kind]}" "$(ratio "${clip_fps[$kind]}" "$draw_fps" "${ffmpeg_fps[$kind]}")" \
    "${peak[$kind-150]}" "${peak[$kind-600]}"
done
echo "ratio: card-render over the slower of drawing alone and ffmpeg alone"
for kind in mp4 webm; do
  echo "ffmpeg alone, $kind: ${ffmpeg_line[$kind]}"
done
