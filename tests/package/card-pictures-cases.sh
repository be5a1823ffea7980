#!/usr/bin/env bash
# card-pictures-cases.sh SOURCE-TREE NATIVE-BUILD PAGE: web/card-pictures.sh
# against bad pages, bad pictures and outputs that are not files, each with
# what must come out; a good run that keeps the umask; and the still picture
# shown where scripts do not run, written anew each time.
set -uo pipefail
root=$1 native=$2 page=$3
script=$root/web/card-pictures.sh
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
failures=0
fail() { echo "  FAILED: $*" >&2; failures=$((failures + 1)); }
[ -f "$page" ] || { echo "no page at $page: build the web preset first" >&2; exit 1; }

"$native/tools/card-tex" new "$work/card" >/dev/null || exit 1
# Fresh texels in every run.
printf '\x08\x00\x08\x00' > "$work/card/Data/Star2.tex"; head -c 192 /dev/urandom >> "$work/card/Data/Star2.tex"

# run OUT [PAGE] [FOLDER]: status and words.
run() {
  said=$(bash "$script" "${2:-$page}" "${3:-$work/card/Data}" "$1" 2>&1)
  status=$?
}
no_temporary() { ! ls -A "$1" | grep -q '^\.card-pictures' || fail "a temporary is left in $1"; }

echo "--- a good page keeps the umask"
(umask 027 && bash "$script" "$page" "$work/card/Data" "$work/good.html") || fail "a good run failed"
[ "$(stat -c %a "$work/good.html")" = 640 ] || fail "the page is $(stat -c %a "$work/good.html"), not 640"
[ "$(grep -c 'class="card-picture"' "$work/good.html")" -eq 4 ] || fail "the page lacks its pictures"

echo "--- pages whose begin line appears twice, or comes after the end line"
sed '/^<!-- pictures begin -->$/p; /^<!-- pictures end -->$/d' "$page" > "$work/twice.html"
sed '/^<!-- pictures begin -->$/{h;d}; /^<!-- pictures end -->$/{p;x}' "$page" > "$work/swapped.html"
for bad in twice swapped; do
  run "$work/out.html" "$work/$bad.html"
  [ "$status" -ne 0 ] && grep -q "is not a page of the card" <<<"$said" || fail "$bad: accepted: $said"
  [ ! -e "$work/out.html" ] || fail "$bad: a page was written"
done

echo "--- damaged pictures"
for damage in cut zero-width png; do
  rm -rf "$work/bad"; cp -r "$work/card/Data" "$work/bad"
  case $damage in
    cut) head -c 50 "$work/card/Data/Star3.tex" > "$work/bad/Star3.tex"; words="Star3.tex is 50 bytes but a" ;;
    zero-width) printf '\x00\x00\x10\x00' > "$work/bad/Star3.tex"; words="width and height must both be at least 1" ;;
    png) printf '\x89PNG\r\n\x1a\n' > "$work/bad/Star3.tex"; head -c 80 /dev/urandom >> "$work/bad/Star3.tex"; words="Star3.tex is a PNG picture" ;;
  esac
  run "$work/out.html" "" "$work/bad"
  [ "$status" -ne 0 ] && grep -qF "$words" <<<"$said" || fail "$damage: $said"
  [ ! -e "$work/out.html" ] || fail "$damage: a page was written"
done

echo "--- the still picture: a JPEG given goes in, none leaves the line alone, anything else is refused"
"$native/tools/card-render" --data "$work/card/Data" --size 64x36 --frames 3 --jpeg --out "$work/still" --quiet ||
  fail "card-render --jpeg failed"
still_line='Open this file in a web browser to see the card play.'
bash "$script" "$page" "$work/card/Data" "$work/stilled.html" "$work/still/frame-000003.jpg" ||
  fail "a good still was refused"
expected="<noscript><div id=\"still\"><img src=\"data:image/jpeg;base64,$(base64 -w 0 "$work/still/frame-000003.jpg")\" alt=\"A New Year card\"><p>$still_line</p></div></noscript>"
[ "$(sed -n '/^<!-- still begin -->$/,/^<!-- still end -->$/p' "$work/stilled.html")" = \
  "$(printf '<!-- still begin -->\n%s\n<!-- still end -->' "$expected")" ] || fail "the still is not in its section"
# Put into the page with a still, a page without one says the line alone.
bash "$script" "$work/stilled.html" "$work/card/Data" "$work/unstilled.html" || fail "no still: refused"
grep -qxF "<noscript><div id=\"still\"><p>$still_line</p></div></noscript>" "$work/unstilled.html" ||
  fail "without a still the old one stayed"
[ "$(grep -c 'data:image/jpeg' "$work/unstilled.html")" -eq 0 ] || fail "without a still a picture stayed"
printf '\x89PNG\r\n\x1a\n' > "$work/still.png"
said=$(bash "$script" "$page" "$work/card/Data" "$work/out.html" "$work/still.png" 2>&1)
[ $? -ne 0 ] && grep -qF "is not a JPEG picture" <<<"$said" || fail "a PNG still was accepted: $said"
[ ! -e "$work/out.html" ] || fail "a PNG still: a page was written"

echo "--- outputs that are not files, or read-only"
mkdir "$work/folder"
run "$work/folder"
[ "$status" -ne 0 ] || fail "a folder as OUT was accepted"
[ -z "$(ls -A "$work/folder")" ] || fail "something was written into the folder"
echo mine > "$work/kept.html"; chmod 444 "$work/kept.html"
run "$work/kept.html"
[ "$status" -ne 0 ] && grep -q "read-only" <<<"$said" || fail "a read-only OUT was replaced: $said"
[ "$(cat "$work/kept.html")" = mine ] || fail "the read-only file was changed"
no_temporary "$work"

echo
echo "$failures failed"
[ "$failures" -eq 0 ]
