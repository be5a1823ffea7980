#!/usr/bin/env bash
# card-pictures.sh PAGE FOLDER OUT
# Writes the HTML card OUT: the page PAGE (any newyear-card.html, with or
# without pictures) with the pictures of FOLDER put inside it in place of
# the ones it had. The page names the picture files it takes; each goes in
# as base64 with its POSIX cksum, by which the page checks it has come
# through whole. Needs only bash and coreutils: no compiler.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 PAGE FOLDER OUT" >&2
  exit 2
fi
page=$1
folder=$2
out=$3

begin='<!-- pictures begin -->'
end='<!-- pictures end -->'
names=
if [ -f "$page" ]; then
  names=$(sed -n 's/^<!-- picture files: \([A-Za-z0-9_. -]*\) -->$/\1/p' "$page" | head -n 1)
  # A page made before pages named their pictures takes the card's table.
  table="$(dirname -- "${BASH_SOURCE[0]}")/../card/pictures.txt"
  if [ -z "$names" ] && [ -f "$table" ]; then
    names=$(sed -n 's/^\([A-Za-z0-9_.-][A-Za-z0-9_.-]*\)  *RGBA* .*/\1/p' "$table" | tr '\n' ' ')
  fi
fi
if [ -z "$names" ] || [ "$(grep -cxF -e "$begin" -e "$end" "$page")" -ne 2 ]; then
  echo "$page is not a page of the card (it has no place for the pictures)." >&2
  exit 1
fi
read -r -a pictures <<<"$names"

problems=()
for name in "${pictures[@]}"; do
  if [ ! -e "$folder/$name" ]; then
    problems+=("$folder/$name is missing.")
  elif [ ! -f "$folder/$name" ]; then
    problems+=("$folder/$name is not a regular file.")
  fi
done
if [ ${#problems[@]} -ne 0 ]; then
  printf '%s\n' "${problems[@]}" >&2
  exit 1
fi

# Written next to OUT first, so that OUT is either the old file or the whole
# new one, never a part.
tmp=$(mktemp "$(dirname -- "$out")/.card-pictures.XXXXXX")
trap 'rm -f -- "$tmp"' EXIT
{
  sed -n "1,/^${begin}\$/p" "$page"
  for name in "${pictures[@]}"; do
    data=$(base64 -w 0 -- "$folder/$name")
    read -r crc length < <(printf '%s' "$data" | cksum)
    printf '<script type="application/octet-stream" class="card-picture" data-name="%s" data-cksum="%s %s">' \
      "$name" "$crc" "$length"
    printf '%s' "$data"
    printf '</script>\n'
  done
  sed -n "/^${end}\$/,\$p" "$page"
} > "$tmp"
chmod 644 "$tmp"
mv -f -- "$tmp" "$out"
trap - EXIT
