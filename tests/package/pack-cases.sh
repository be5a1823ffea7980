#!/usr/bin/env bash
# pack-cases.sh SOURCE-TREE NATIVE-BUILD: scripts/pack against the folders
# and pictures people have, each case with what must come out. Every card
# folder is made fresh, with pictures of random texels. Needs the native,
# Windows and web builds (scripts/pack uses them as they are).
set -uo pipefail
root=$1 native=$2
export CARD_KEEP_BUILD_SETTINGS=1
work=$(mktemp -d)
export TMPDIR=$work/tmp # where scripts/pack makes its scratch folder
mkdir "$TMPDIR"
trap 'rm -rf -- "$work"' EXIT
failures=0
fail() { echo "  FAILED: $*" >&2; failures=$((failures + 1)); }

# fresh_card FOLDER: a card folder with random pictures of random sizes.
fresh_card() {
  local folder=$1 name side texel
  "$native/tools/card-tex" new "$folder" >/dev/null || return 1
  for name in Star1.tex Star2.tex Star3.tex Pumaro.texa; do
    side=$((4 << (RANDOM % 4)))
    texel=3; [ "$name" = Pumaro.texa ] && texel=4
    printf "$(printf '\\x%02x\\x00\\x%02x\\x00' "$side" "$side")" > "$folder/Data/$name"
    head -c $((side * side * texel)) /dev/urandom >> "$folder/Data/$name"
  done
}

# pack FOLDER: runs scripts/pack; its status in $status, its words in $said.
pack() {
  said=$(timeout 300 "$root/scripts/pack" "$@" 2>&1)
  status=$?
}

zip_name() { printf '%s' "$1/newyear-card-$(sed -n 's/^project(newyear-card VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")-win32.zip"; }

# packed_right FOLDER: the zip carries FOLDER's pictures byte for byte, the
# page all four, and the card maker is beside it; nothing of the run is left
# behind.
packed_right() {
  local folder=$1 zip unpacked name
  zip=$(zip_name "$folder")
  [ -f "$zip" ] || { fail "no zip in the folder"; return; }
  unpacked=$work/unpacked
  rm -rf "$unpacked"; mkdir "$unpacked"
  (cd "$unpacked" && cmake -E tar xf "$zip") || { fail "the zip does not unpack"; return; }
  for name in Star1.tex Star2.tex Star3.tex Pumaro.texa; do
    cmp -s "$folder/Data/$name" "$unpacked"/*/Data/"$name" || fail "the zip's $name is not the folder's"
  done
  [ "$(grep -c 'class="card-picture"' "$folder/newyear-card.html")" -eq 4 ] || fail "the page lacks its pictures"
  cmp -s "$folder/newyear-card-maker.html" "$root/build/web/newyear-card-maker.html" ||
    fail "the card maker beside the page is not the build's"
  nothing_left "$folder"
}

nothing_left() {
  local folder=$1
  [ -z "$(ls -A "$TMPDIR")" ] || fail "a scratch folder is left: $(ls -A "$TMPDIR")"
  ! ls -A "$folder" | grep -q '^\.' || fail "a hidden temporary is left in the folder: $(ls -A "$folder" | grep '^\.')"
  ! ls -A "$(dirname "$folder")" | grep -q '^\.' || fail "a temporary is left next to the folder"
}

# refused FOLDER WORDS: a non-zero status, the words in what was said, and
# nothing new written.
refused() {
  local folder=$1 words=$2
  [ "$status" -ne 0 ] || fail "status 0"
  grep -qF -- "$words" <<<"$said" || fail "the refusal does not say: $words"
  nothing_left "$folder"
}

case_start() { echo "--- $1"; rm -rf "$work/cards"; mkdir "$work/cards"; }

case_start "a name with brackets, a backslash and a newline at its end"
card=$work/cards/$'New Year [2025] \\ card\n'
fresh_card "$card" && pack "$card"
[ "$status" -eq 0 ] || fail "status $status: $said"
packed_right "$card"

case_start "a relative name that starts with '-', with CDPATH set"
fresh_card "$work/cards/-card"
said=$(cd "$work/cards" && CDPATH=/ timeout 300 "$root/scripts/pack" -card 2>&1); status=$?
[ "$status" -eq 0 ] || fail "status $status: $said"
packed_right "$work/cards/-card"

case_start "umask 077: the packages are the owner's alone"
fresh_card "$work/cards/private"
said=$(umask 077 && timeout 300 "$root/scripts/pack" "$work/cards/private" 2>&1); status=$?
[ "$status" -eq 0 ] || fail "status $status: $said"
[ "$(stat -c %a "$(zip_name "$work/cards/private")")" = 600 ] || fail "the zip is not 600"
[ "$(stat -c %a "$work/cards/private/newyear-card.html")" = 600 ] || fail "the page is not 600"

# A packed card, then a bad change: the refusal keeps the old packages.
for bad in "cut Star2.tex|Star2.tex" "a JPEG in Pumaro.texa|Pumaro.texa is a JPEG picture" \
           "a named pipe as Star1.tex|Star1.tex is not a regular file" \
           "a read-only old zip|is read-only" "a Sound.txt that chooses nothing|holds no choice of sound"; do
  what=${bad%%|*} words=${bad#*|}
  case_start "$what"
  card=$work/cards/card
  fresh_card "$card" && pack "$card"
  [ "$status" -eq 0 ] || { fail "the first pack failed: $said"; continue; }
  cp "$(zip_name "$card")" "$work/old.zip"; cp "$card/newyear-card.html" "$work/old.html"
  case $what in
    cut*) head -c $(($(stat -c %s "$card/Data/Star2.tex") / 2)) "$card/Data/Star2.tex" > "$work/cut" &&
            cat "$work/cut" > "$card/Data/Star2.tex" ;;
    *JPEG*) printf '\xff\xd8\xff\xe0\x00\x10JFIF\x00' > "$card/Data/Pumaro.texa"; head -c 500 /dev/urandom >> "$card/Data/Pumaro.texa" ;;
    *pipe*) rm "$card/Data/Star1.tex" && mkfifo "$card/Data/Star1.tex" ;;
    *read-only*) chmod 444 "$(zip_name "$card")"; head -c 40 /dev/urandom >> "$card/Data/Star3.tex" ;;
    *Sound.txt*) echo "loud" > "$card/Data/Sound.txt" ;;
  esac
  pack "$card"
  refused "$card" "$words"
  cmp -s "$work/old.zip" "$(zip_name "$card")" || fail "the old zip was changed"
  cmp -s "$work/old.html" "$card/newyear-card.html" || fail "the old page was changed"
  [ "$what" != "a JPEG in Pumaro.texa" ] || grep -qF "card-tex from-png" <<<"$said" || fail "no advice to convert it"
done

# One packed card, then one bad file after another in its folder, each put
# back after: every refusal names the file and says what is wrong with it.
case_start "files the card must not take"
card=$work/cards/card
fresh_card "$card" && pack "$card"
[ "$status" -eq 0 ] || fail "the first pack failed: $said"
cp "$(zip_name "$card")" "$work/old.zip"; cp "$card/newyear-card.html" "$work/old.html"
cp -r "$card/Data" "$work/data"
echo "PRIVATE KEY" > "$work/secret"
# side WIDTH HEIGHT TEXEL: a picture of zero texels of that size.
side() { printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8)) $(($2 & 255)) $(($2 >> 8)))"; head -c $(($1 * $2 * $3)) /dev/zero; }
for bad in "Greeting.txt a link to a private file@Greeting.txt is a link" \
           "Greeting.txt not UTF-8@Greeting.txt is not UTF-8 text" \
           "Star1.tex a dangling link@Star1.tex is not a regular file: it is a link to nowhere, which does not exist" \
           "Greeting.texa a folder@Greeting.texa is not a regular file: it is a folder" \
           "Greeting.texa a named pipe@Greeting.texa is not a regular file: it is a named pipe" \
           "Greeting.texa 16384 x 2@Greeting.texa: the picture is 16384 x 2, larger than the 4096 x 4096 that OpenGL can hold on phones" \
           "Star1.tex 16384 x 16@Star1.tex: the picture is 16384 x 16, larger than the 4096 x 4096 that OpenGL can hold on phones"; do
  what=${bad%%@*} words=${bad#*@}
  echo "    $what"
  data=$card/Data
  case $what in
    *private*) ln -s "$work/secret" "$data/Greeting.txt" ;;
    *UTF-8*) printf 'caf\xe9\n' > "$data/Greeting.txt" ;;
    *dangling*) rm "$data/Star1.tex" && ln -s nowhere "$data/Star1.tex" ;;
    *folder*) mkdir "$data/Greeting.texa" ;;
    *pipe*) mkfifo "$data/Greeting.texa" ;;
    Greeting.texa*16384*) side 16384 2 4 > "$data/Greeting.texa" ;;
    Star1.tex*16384*) side 16384 16 3 > "$data/Star1.tex" ;;
  esac
  pack "$card"
  refused "$card" "$words"
  grep -qF "could not copy" <<<"$said" && fail "$what: only 'could not copy' is said"
  cmp -s "$work/old.zip" "$(zip_name "$card")" || fail "$what: the old zip was changed"
  cmp -s "$work/old.html" "$card/newyear-card.html" || fail "$what: the old page was changed"
  rm -rf "$data" && cp -r "$work/data" "$data"
done
! grep -qF "PRIVATE KEY" "$card/newyear-card.html" || fail "the linked file got into the page"

case_start "a read-only card folder: said to be read-only, not short of room"
card=$work/cards/card
if [ "$(id -u)" -eq 0 ]; then
  if unshare -m true 2>/dev/null; then
    mkdir "$card"
    said=$(unshare -m bash -c '
      mount -t tmpfs -o size=4m tmpfs "$1" && "$2/tools/card-tex" new "$1" >/dev/null &&
        mount -o remount,ro "$1" || exit 99
      timeout 300 "$3/scripts/pack" "$1" 2>&1' _ "$card" "$native" "$root"); status=$?
    [ "$status" -ne 99 ] || fail "the read-only folder could not be set up"
    refused "$card" "is read-only"
  elif [ "${CI:-}" = true ]; then
    fail "no private mount can be made here (root and unshare are needed)"
  else
    echo "  skipped: needs unshare as root"
  fi
else
  fresh_card "$card" && chmod 555 "$card"
  pack "$card"
  chmod 755 "$card"
  refused "$card" "is read-only"
fi
! grep -qF "Make room" <<<"$said" || fail "it says to make room: $said"

case_start "a nearly full disk: nothing changes, and the message says how much is needed"
if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  disk=$work/cards/disk
  mkdir "$disk"
  said=$(unshare -m bash -c '
    mount -t tmpfs -o size=320k tmpfs "$1" || exit 99
    "$2/tools/card-tex" new "$1/card" >/dev/null || exit 98
    echo old > "$1/card/newyear-card.html"
    timeout 300 "$3/scripts/pack" "$1/card" 2>&1; status=$?
    [ "$(cat "$1/card/newyear-card.html")" = old ] || echo "OLD PAGE CHANGED"
    ls -A "$1/card" | grep -q "^\." && echo "TEMPORARY LEFT"
    ls "$1/card" | grep -q "\.zip$" && echo "NEW ZIP WRITTEN"
    exit $status' _ "$disk" "$native" "$root"); status=$?
  [ "$status" -ne 99 ] && [ "$status" -ne 98 ] || fail "the small disk could not be set up"
  [ "$status" -ne 0 ] || fail "status 0 on a full disk"
  grep -q "bytes and .* are free there" <<<"$said" || fail "the message does not say what is needed: $said"
  ! grep -qE "OLD PAGE CHANGED|TEMPORARY LEFT|NEW ZIP WRITTEN" <<<"$said" || fail "$said"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "a scratch folder is left"
elif [ "${CI:-}" = true ]; then
  fail "no private mount can be made here (root and unshare are needed)"
else
  echo "  skipped: needs root and unshare"
fi

case_start "SIGTERM to pack alone, not its process group"
card=$work/cards/card
fresh_card "$card"
"$root/scripts/pack" "$card" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 100); do [ -n "$(ls -A "$TMPDIR")" ] && break; sleep 0.05; done
[ -n "$(ls -A "$TMPDIR")" ] || fail "pack made no scratch folder to interrupt"
kill -TERM "$pid"
wait "$pid"; status=$?
[ "$status" -eq 143 ] || fail "status $status, not 143"
sleep 0.5
nothing_left "$card"
[ ! -e "$(zip_name "$card")" ] || fail "a zip was written"

echo
echo "$failures failed"
[ "$failures" -eq 0 ]
