#!/usr/bin/env bash
# scripts/pack --greeting --sound on a card folder made with card-tex new:
# the four pictures stay byte for byte as they were; the folder gets
# Greeting.texa, Greeting.txt and Sound.txt; the zip carries all three; the
# page carries the picture and the choice of sound, and takes the text,
# escaped, as its title.
#   tests/package/greeting.sh SOURCE_DIR CARD_TEX CMAKE
set -euo pipefail
root=$1 card_tex=$2 cmake=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$card_tex" new "$work/card" >/dev/null
sums=$(cd "$work/card/Data" && sha256sum Star1.tex Star2.tex Star3.tex Pumaro.texa)
text=$'Happy New Year!\nfrom <Anna> & Ben'

CARD_KEEP_BUILD_SETTINGS=1 "$root/scripts/pack" --greeting "$text" --sound tune "$work/card"

status=0
fail() { echo "FAILED: $*" >&2; status=1; }
(cd "$work/card/Data" && sha256sum --quiet -c - <<<"$sums") || fail "the four pictures changed"
[ "$(cat "$work/card/Data/Greeting.txt")" = "$text" ] || fail "Greeting.txt is not the text"
[ -s "$work/card/Data/Greeting.texa" ] || fail "no Greeting.texa"
[ "$(cat "$work/card/Data/Sound.txt")" = tune ] || fail "Sound.txt does not choose the tune"

zip=$(ls "$work/card"/newyear-card-*-win32.zip)
mkdir "$work/unpacked"
(cd "$work/unpacked" && "$cmake" -E tar xf "$zip")
for name in Greeting.texa Greeting.txt Sound.txt Star1.tex Star2.tex Star3.tex Pumaro.texa; do
  cmp -s "$work/card/Data/$name" "$work/unpacked"/*/Data/"$name" || fail "the zip's Data/$name is not the folder's"
done

page=$work/card/newyear-card.html
grep -qx '<script type="text/plain" id="card-sound" data-cksum="[0-9]* 4">tune</script>' "$page" ||
  fail "the page does not carry the choice of the tune"
grep -qxF '<title>Happy New Year! · from &lt;Anna&gt; &amp; Ben</title>' "$page" || fail "the page's title is not the greeting"
# The page carries it deflated, with its size.
size=$(stat -c %s "$work/card/Data/Greeting.texa")
embedded=$(sed -n 's|^<script type="application/octet-stream" class="card-picture" data-name="Greeting.texa" data-size="'"$size"'" data-cksum="[0-9]* [0-9]*">\(.*\)</script>$|\1|p' "$page")
[ -n "$embedded" ] && printf '%s' "$embedded" | base64 -d |
  perl -MCompress::Raw::Zlib -e 'binmode STDIN; binmode STDOUT; local $/; my $in = <STDIN>; my $out;
    my ($i) = Compress::Raw::Zlib::Inflate->new(-WindowBits => -15);
    $i->inflate($in, $out) == Z_STREAM_END or exit 1; print $out' | cmp -s - "$work/card/Data/Greeting.texa" ||
  fail "the page does not carry Greeting.texa"
exit $status
