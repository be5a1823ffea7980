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

echo "--- Greeting.txt: only a regular file of UTF-8 text, bounded, without control characters"
# Each case: how Greeting.txt is made @ what the refusal says ("" when taken).
secret=$work/secret; echo "PRIVATE KEY" > "$secret"
for case in "link@ln -s '$secret' G@is a link" "folder@mkdir G@it is a folder" "pipe@mkfifo G@it is a named pipe" \
            "too long@head -c 8193 /dev/zero | tr '\\0' a > G@more than the 8192 bytes" \
            "not UTF-8@printf 'caf\\xe9' > G@is not UTF-8 text" "a tab@printf 'a\\tb' > G@holds a control character" \
            "NUL@printf 'a\\0b' > G@holds a control character" "C1 control@printf 'a\\xc2\\x85b' > G@holds a control character" \
            "lone CR@printf 'a\\rb' > G@holds a control character" "CRLF lines@printf 'Hi\\r\\nyou\\r\\n' > G@" \
            "8192 bytes@head -c 8192 /dev/zero | tr '\\0' a > G@"; do
  IFS='@' read -r what make words <<<"$case"
  rm -rf "$work/greet"; cp -r "$work/card/Data" "$work/greet"; rm -f "$work/out.html"
  (cd "$work/greet" && eval "${make//G/Greeting.txt}")
  run "$work/out.html" "" "$work/greet"
  if [ -n "$words" ]; then
    [ "$status" -ne 0 ] && grep -qF "Greeting.txt" <<<"$said" && grep -qF -- "$words" <<<"$said" ||
      fail "$what: $said"
    [ "$(wc -l <<<"$said")" -eq 1 ] || fail "$what: more than one sentence: $said"
    [ ! -e "$work/out.html" ] || fail "$what: a page was written"
    bash "$script" --check "$work/greet" 2>/dev/null && fail "$what: --check took it"
  else
    [ "$status" -eq 0 ] || fail "$what: refused: $said"
  fi
done
! grep -rqF "PRIVATE KEY" "$work"/*.html || fail "the linked file got into a page"

echo "--- the title: overrides and isolates dropped, blank lines left out, a blank text no title"
printf 'Hi \xe2\x80\xaeAnna\xe2\x80\xac \xe2\x81\xa7&\xe2\x81\xa9 you\n\n  \r\nBen\n' > "$work/card/Data/Greeting.txt"
run "$work/title.html"
grep -qxF '<title>Hi Anna &amp; you ·    · Ben</title>' "$work/title.html" || fail "title: $(grep '<title>' "$work/title.html")"
printf ' \n\n  \n' > "$work/card/Data/Greeting.txt"
run "$work/blank.html"
grep -qxF '<title>Happy New Year, Tarmoven!!! :)</title>' "$work/blank.html" || fail "a blank greeting made a title"
rm "$work/card/Data/Greeting.txt"

echo "--- pictures wider or taller than phones show"
for size in "4097 1" "1 4097" "4096 1"; do
  read -r width height <<<"$size"
  rm -rf "$work/big"; cp -r "$work/card/Data" "$work/big"; rm -f "$work/out.html"
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((width & 255)) $((width >> 8)) $((height & 255)) $((height >> 8)))" \
    > "$work/big/Star1.tex"
  head -c $((width * height * 3)) /dev/zero >> "$work/big/Star1.tex"
  run "$work/out.html" "" "$work/big"
  if [ "$width" -gt 4096 ] || [ "$height" -gt 4096 ]; then
    [ "$status" -ne 0 ] && grep -qF "Star1.tex: the picture is $width x $height, larger than the 4096 x 4096 that OpenGL can hold on phones." <<<"$said" ||
      fail "$size: $said"
  else
    [ "$status" -eq 0 ] || fail "$size: refused: $said"
  fi
done

echo "--- a signal ends a long run at once"
rm -rf "$work/large"; cp -r "$work/card/Data" "$work/large"
printf '\x00\x10\x00\x10' > "$work/large/Pumaro.texa"; head -c $((4096 * 4096 * 4)) /dev/zero >> "$work/large/Pumaro.texa"
printf '\x00\x10\x00\x10' > "$work/large/Star3.tex"; head -c $((4096 * 4096 * 3)) /dev/zero >> "$work/large/Star3.tex"
mkdir "$work/signal"
whole_start=$(date +%s%N)
bash "$script" "$page" "$work/large" "$work/signal/whole.html" || fail "the large card was refused"
whole=$(( ($(date +%s%N) - whole_start) / 1000000 ))
bash "$script" "$page" "$work/large" "$work/signal/cut.html" &
pid=$!
for _ in $(seq 200); do ls -A "$work/signal" | grep -q '^\.card-pictures' && break; sleep 0.01; done
signalled=$(date +%s%N)
kill -TERM "$pid"
wait "$pid"; status=$?
took=$(( ($(date +%s%N) - signalled) / 1000000 ))
[ "$status" -eq 143 ] || fail "status $status after SIGTERM, not 143"
[ "$took" -lt $((whole / 2)) ] || fail "SIGTERM took $took ms to end a run that takes $whole ms in all"
[ ! -e "$work/signal/cut.html" ] || fail "a page was written"
sleep 0.2
no_temporary "$work/signal"
rm -rf "$work/large" "$work/signal"

echo
echo "$failures failed"
[ "$failures" -eq 0 ]
