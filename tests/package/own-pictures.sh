#!/usr/bin/env bash
# own-pictures.sh put|unchanged STATE NATIVE-BUILD WINDOWS-BUILD
# A person's own pictures where the README tells people to keep them (a card
# folder made with card-tex new): "put" places distinct pictures there, then
# makes the default pictures again and rebuilds both programs, as after a
# change to card-tex; the rest of the run tests with them in place.
# "unchanged", at the end of the run, finds them byte for byte as they were.
# STATE (a folder of the source tree) holds the card folder and the sums.
set -uo pipefail
what=$1 state=$2 native=$3 windows=$4

# own_picture FILE WIDTH HEIGHT BYTES-PER-TEXEL: a valid picture of random texels.
own_picture() {
  local file=$1 width=$2 height=$3 texel=$4
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((width & 255)) $((width >> 8)) \
                $((height & 255)) $((height >> 8)))" > "$file"
  head -c $((width * height * texel)) /dev/urandom >> "$file"
}

case $what in
  put)
    if [ -e "$state" ] && [ ! -e "$state/.own-pictures-test" ]; then
      echo "$state is there and was not made by this test: it is left alone" >&2
      exit 1
    fi
    rm -rf -- "$state"
    mkdir -p "$state" && touch "$state/.own-pictures-test" || exit 1
    "$native/tools/card-tex" new "$state/my-card" || exit 1
    own_picture "$state/my-card/Data/Star1.tex" 8 8 3
    own_picture "$state/my-card/Data/Star2.tex" 16 16 3
    own_picture "$state/my-card/Data/Star3.tex" 32 32 3
    own_picture "$state/my-card/Data/Pumaro.texa" 64 64 4
    (cd "$state/my-card/Data" && sha256sum Star1.tex Star2.tex Star3.tex Pumaro.texa) > "$state/sums" || exit 1
    rm -f "$native"/pictures/Data/* "$windows"/pictures/Data/*
    cmake --build "$native" -j "${JOBS:-4}" >/dev/null || exit 1
    cmake --build "$windows" -j "${JOBS:-4}" >/dev/null || exit 1
    (cd "$state/my-card/Data" && sha256sum -c "$state/sums")
    ;;
  unchanged)
    [ -s "$state/sums" ] || { echo "no pictures were put in place (run the put step first)" >&2; exit 1; }
    (cd "$state/my-card/Data" && sha256sum -c "$state/sums") || exit 1
    [ -e "$state/.own-pictures-test" ] && rm -rf -- "$state"
    ;;
  *)
    echo "usage: $0 put|unchanged STATE NATIVE-BUILD WINDOWS-BUILD" >&2
    exit 2
    ;;
esac
