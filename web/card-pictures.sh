#!/usr/bin/env bash
# card-pictures.sh PAGE FOLDER OUT
# Writes the HTML card OUT: the page PAGE (any newyear-card.html, with or
# without pictures) with the four pictures of FOLDER put inside it in place
# of the ones it had, and the greeting when FOLDER has one: Greeting.texa
# goes in as one more picture, and the text of Greeting.txt becomes the
# page's title. Needs only bash and coreutils: no compiler.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 PAGE FOLDER OUT" >&2
  exit 2
fi
page=$1
folder=$2
out=$3
pictures=(Star1.tex Star2.tex Star3.tex Pumaro.texa)

begin='<!-- pictures begin -->'
end='<!-- pictures end -->'
if [ ! -f "$page" ] || [ "$(grep -cxF -e "$begin" -e "$end" "$page")" -ne 2 ]; then
  echo "$page is not a page of the card (it has no place for the pictures)." >&2
  exit 1
fi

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

# The greeting, which a card may have.
[ -f "$folder/Greeting.texa" ] && pictures+=(Greeting.texa)
# Its text as the title: the lines joined by " · " (empty lines left out),
# HTML-escaped, since it is whatever the sender typed.
title=""
if [ -f "$folder/Greeting.txt" ]; then
  while IFS= read -r line || [ -n "$line" ]; do
    line=${line%$'\r'}
    [ -n "$line" ] && title+="${title:+ · }$line"
  done < "$folder/Greeting.txt"
  title=$(printf '%s' "$title" | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' \
                                     -e 's/"/\&quot;/g' -e "s/'/\\&#39;/g")
fi
# The page's first <title> line, with the greeting's text when there is one.
head_with_title() {
  if [ -z "$title" ]; then
    cat
  else
    CARD_TITLE=$title awk '!done && /^<title>.*<\/title>$/ { print "<title>" ENVIRON["CARD_TITLE"] "</title>"; done = 1; next } { print }'
  fi
}

# Written next to OUT first, so that OUT is either the old file or the whole
# new one, never a part.
tmp=$(mktemp "$(dirname -- "$out")/.card-pictures.XXXXXX")
trap 'rm -f -- "$tmp"' EXIT
{
  sed -n "1,/^${begin}\$/p" "$page" | head_with_title
  for name in "${pictures[@]}"; do
    printf '<script type="application/octet-stream" class="card-picture" data-name="%s">' "$name"
    base64 -w 0 -- "$folder/$name"
    printf '</script>\n'
  done
  sed -n "/^${end}\$/,\$p" "$page"
} > "$tmp"
chmod 644 "$tmp"
mv -f -- "$tmp" "$out"
trap - EXIT
