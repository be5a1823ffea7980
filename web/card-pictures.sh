#!/usr/bin/env bash
# card-pictures.sh PAGE FOLDER OUT [STILL.jpg]
# Writes the HTML card OUT: the page PAGE (any newyear-card.html, with or
# without pictures) with the pictures of FOLDER put inside it in place of
# the ones it had, and the greeting when FOLDER has one: Greeting.texa goes
# in as one more picture, and the text of Greeting.txt becomes the page's
# title. The page names the picture files it takes; each goes in deflated
# (raw deflate, zlib's level 9 with memLevel 9), in base64, with its size
# and the POSIX cksum of the base64 text, by which the page checks it has
# come through whole. The card maker writes the same bytes.
# When FOLDER has Sound.txt, the sender's choice of sound, its word (none,
# bursts or tune) goes in too, in an element of its own with its cksum, and
# the page plays the card's sound; a page without one is silent.
# What the page shows where scripts do not run is STILL, a JPEG of the card
# (card-render --jpeg draws one), above the line that says to open the file
# in a browser; without STILL only the line, since a picture the page had
# may show other pictures.
# Needs only bash, coreutils, grep, sed, awk and perl (its zlib): no compiler.
#
# card-pictures.sh --check FOLDER
# Only checks FOLDER's pictures (those of the card's table, and the greeting
# with its text when there is one) and its choice of sound, as the page
# will read them.
#
# Every picture is checked as the card reads it (its 4-byte header, its
# size) before anything is written; a PNG or JPEG copied in a picture's
# place is named as such, and a picture wider or taller than phones can
# show (4096) is refused. Greeting.txt is taken only as a regular file of
# its own (never through a link, which could bring any file into the card),
# of at most 8192 bytes of UTF-8 text with no control character but line
# breaks; the bidirectional overrides and isolates are left out of the
# title (the picture ignores them, and the title would read reversed). OUT
# is written next to itself first and renamed into place, so it is either
# the old file or the whole new one; a folder, a device or a read-only file
# named as OUT is refused and left alone. A signal ends the run at once.
set -euo pipefail

usage="usage: $0 PAGE FOLDER OUT [STILL.jpg]   or   $0 --check FOLDER"
# The largest side of a picture the card sent is to show: what today's
# phones hold (desktop browsers hold 8192 or more).
largest=4096
# The longest Greeting.txt taken, in bytes.
greeting_text_limit=8192

# The pictures every card has, from the card's table in the tree this script
# is in (scripts/lib/card-tables.sh reads it).
table_pictures() {
  local library
  library="$(dirname -- "${BASH_SOURCE[0]}")/../scripts/lib/card-tables.sh"
  [ -f "$library" ] && source "$library" && card_table_pictures required 2>/dev/null
}

# file_kind FILE: what a name that is not a regular file is, in words.
file_kind() {
  local file=$1
  if [ -L "$file" ] && [ ! -e "$file" ]; then
    printf 'a link to %s, which does not exist' "$(readlink -- "$file")"
  elif [ -d "$file" ]; then
    echo "a folder"
  elif [ -p "$file" ]; then
    echo "a named pipe"
  elif [ -S "$file" ]; then
    echo "a socket"
  elif [ -b "$file" ] || [ -c "$file" ]; then
    echo "a device"
  else
    echo "not a file"
  fi
}

# check_picture FILE BYTES-PER-TEXEL: nothing when the card would load it,
# otherwise one sentence on standard output.
check_picture() {
  local file=$1 texel=$2
  if [ ! -e "$file" ] && [ ! -L "$file" ]; then
    echo "$file is missing."
    return
  fi
  if [ ! -f "$file" ]; then
    echo "$file is not a regular file: it is $(file_kind "$file")."
    return
  fi
  if [ ! -r "$file" ]; then
    echo "$file cannot be read."
    return
  fi
  local size start
  size=$(stat -L -c %s -- "$file")
  start=$(head -c 8 -- "$file" | od -An -v -tx1 | tr -d ' \n')
  case $start in
    89504e470d0a1a0a)
      echo "$file is a PNG picture, not one in the card's own format: convert it with card-tex from-png (see card-tex --help)."
      return ;;
    ffd8ff*)
      echo "$file is a JPEG picture, not one in the card's own format: convert it with card-tex from-png (see card-tex --help)."
      return ;;
  esac
  if [ "$size" -lt 4 ]; then
    echo "$file is $size bytes, too short to hold the 4-byte header."
    return
  fi
  local width=$((16#${start:2:2}${start:0:2})) height=$((16#${start:6:2}${start:4:2}))
  local needed=$((4 + width * height * texel))
  if [ "$width" -eq 0 ] || [ "$height" -eq 0 ]; then
    echo "$file: the header says the picture is $width x $height, but width and height must both be at least 1."
  elif [ "$size" -lt "$needed" ]; then
    echo "$file is $size bytes but a $width x $height picture needs $needed."
  elif [ "$width" -gt "$largest" ] || [ "$height" -gt "$largest" ]; then
    echo "$file: the picture is $width x $height, larger than the $largest x $largest that OpenGL can hold on phones."
  fi
}

# check_greeting_text FILE: nothing when FILE may be the greeting's text,
# otherwise one sentence on standard output. Nothing past the limit is read.
check_greeting_text() {
  local file=$1 size
  if [ -L "$file" ]; then
    echo "$file is a link; the greeting's text is taken only from a file of its own, never through a link."
    return
  fi
  if [ ! -f "$file" ]; then
    echo "$file is not a regular file: it is $(file_kind "$file")."
    return
  fi
  if [ ! -r "$file" ]; then
    echo "$file cannot be read."
    return
  fi
  size=$(stat -c %s -- "$file")
  if [ "$size" -gt "$greeting_text_limit" ]; then
    echo "$file is $size bytes, more than the $greeting_text_limit bytes a greeting's text may have."
  elif head -c "$greeting_text_limit" -- "$file" | LC_ALL=C.UTF-8 grep -qaxv '.*'; then
    echo "$file is not UTF-8 text: save it as UTF-8."
  elif head -c "$greeting_text_limit" -- "$file" |
       LC_ALL=C.UTF-8 grep -qaP '[\x00-\x09\x0b\x0c\x0e-\x1f\x7f\x{80}-\x{9f}]|\r(?!$)'; then
    echo "$file holds a control character (a tab, say); a greeting's text has none but line breaks."
  fi
}

# sound_word FILE: the choice of sound FILE names, in lower case, as the
# card reads it (one word, none, bursts or tune, in any case, white space
# around it, at most 63 bytes); nothing when it names none.
sound_word() {
  local file=$1 text
  [ -f "$file" ] && [ -r "$file" ] && [ "$(stat -L -c %s -- "$file")" -le 63 ] || return 0
  text=$(LC_ALL=C tr -d '\000' < "$file")
  if [[ $text =~ ^[[:space:]]*([Nn][Oo][Nn][Ee]|[Bb][Uu][Rr][Ss][Tt][Ss]|[Tt][Uu][Nn][Ee])[[:space:]]*$ ]] &&
     [ "$(LC_ALL=C tr -d '\000' < "$file" | wc -c)" -eq "$(wc -c < "$file")" ]; then
    printf '%s' "${BASH_REMATCH[1],,}"
  fi
}

# check_sound FILE: nothing when FILE is a choice of sound the card reads,
# otherwise one sentence on standard output.
check_sound() {
  local file=$1
  if [ ! -f "$file" ]; then
    echo "$file is not a regular file: it is $(file_kind "$file")."
  elif [ ! -r "$file" ]; then
    echo "$file cannot be read."
  elif [ -z "$(sound_word "$file")" ]; then
    echo "$file holds no choice of sound: it must say none, bursts or tune."
  fi
}

# The greeting's files and the choice of sound in FOLDER, when it has them,
# checked as the pictures are; one sentence for each problem.
check_greeting() {
  local folder=$1
  if [ -e "$folder/Greeting.texa" ] || [ -L "$folder/Greeting.texa" ]; then
    check_picture "$folder/Greeting.texa" 4
  fi
  if [ -e "$folder/Greeting.txt" ] || [ -L "$folder/Greeting.txt" ]; then
    check_greeting_text "$folder/Greeting.txt"
  fi
  if [ -e "$folder/Sound.txt" ] || [ -L "$folder/Sound.txt" ]; then
    check_sound "$folder/Sound.txt"
  fi
}

# check_folder FOLDER: every problem, one a line, on standard error; false
# when there is one.
check_folder() {
  local folder=$1 name said problems=0
  for name in "${pictures[@]}"; do
    said=$(check_picture "$folder/$name" "$([ "${name##*.}" = texa ] && echo 4 || echo 3)")
    if [ -n "$said" ]; then
      printf '%s\n' "$said" >&2
      problems=1
    fi
  done
  said=$(check_greeting "$folder")
  if [ -n "$said" ]; then
    printf '%s\n' "$said" >&2
    problems=1
  fi
  return "$problems"
}

if [ $# -eq 2 ] && [ "$1" = --check ]; then
  read -r -a pictures <<<"$(table_pictures)"
  if [ ${#pictures[@]} -eq 0 ]; then
    echo "$0: the card's table of pictures (card/pictures.txt) is not beside this script." >&2
    exit 1
  fi
  check_folder "$2"
  exit
fi
if [ $# -ne 3 ] && [ $# -ne 4 ]; then
  echo "$usage" >&2
  exit 2
fi
page=$1
folder=$2
out=$3
still=${4-}
if [ -n "$still" ] && { [ ! -f "$still" ] || [ ! -r "$still" ] ||
                        [ "$(head -c 3 -- "$still" | od -An -v -tx1 | tr -d ' \n')" != ffd8ff ]; }; then
  echo "$still is not a JPEG picture that can be read: the still picture must be one (card-render --jpeg draws it)." >&2
  exit 1
fi

begin='<!-- pictures begin -->'
end='<!-- pictures end -->'
if [ ! -f "$page" ] || [ "$(grep -cxF -e "$begin" -- "$page")" -ne 1 ] ||
   [ "$(grep -cxF -e "$end" -- "$page")" -ne 1 ] ||
   [ "$(grep -nxF -e "$begin" -- "$page" | cut -d: -f1)" -gt "$(grep -nxF -e "$end" -- "$page" | cut -d: -f1)" ]; then
  echo "$page is not a page of the card (it needs one place for the pictures, between one begin and one end line)." >&2
  exit 1
fi
# The page names its picture files; a page made before pages did takes the
# card's table.
names=$(sed -n 's/^<!-- picture files: \([A-Za-z0-9_. -]*\) -->$/\1/p' -- "$page" | head -n 1)
[ -n "$names" ] || names=$(table_pictures)
read -r -a pictures <<<"$names"
if [ ${#pictures[@]} -eq 0 ]; then
  echo "$page does not say which pictures it takes, and the card's table is not beside this script." >&2
  exit 1
fi

check_folder "$folder" || exit 1
if ! perl -MCompress::Raw::Zlib -e 1 2>/dev/null; then
  echo "$0 deflates the pictures with perl's zlib (Compress::Raw::Zlib), which is not here; nothing was written." >&2
  exit 1
fi

# OUT: a new file, or a regular file that may be written.
mode=$(printf '%o' $((0666 & ~$(umask))))
if [ -e "$out" ] || [ -L "$out" ]; then
  if [ ! -f "$out" ]; then
    echo "$out is not a regular file; nothing was written." >&2
    exit 1
  fi
  mode=$(stat -L -c %a -- "$out")
  if [ $((8#$mode & 0222)) -eq 0 ]; then
    echo "$out is read-only; make it writable or remove it first. Nothing was written." >&2
    exit 1
  fi
fi
case $out in
  */*) where=${out%/*}; where=${where:-/} ;;
  *) where=. ;;
esac

# The choice of sound, which a card may have, was checked with the pictures.
sound=""
[ -e "$folder/Sound.txt" ] && sound=$(sound_word "$folder/Sound.txt")
# The greeting, which a card may have, was checked with the pictures.
[ -e "$folder/Greeting.texa" ] && pictures+=(Greeting.texa)
# Its text as the title: the lines joined by " · " (empty lines left out),
# without the bidirectional overrides and isolates, HTML-escaped, since it
# is whatever the sender typed. A text of nothing but blanks is no title.
title=""
if [ -f "$folder/Greeting.txt" ]; then
  bidi=$(printf '\342\200[\252-\256]\\|\342\201[\246-\251]')
  title=$(head -c "$greeting_text_limit" -- "$folder/Greeting.txt" | LC_ALL=C sed -e 's/\r$//' -e "s/$bidi//g" |
          LC_ALL=C awk 'length($0) > 0 { title = title (title == "" ? "" : " · ") $0 }
                       /[^ ]/ { words = 1 }
                       END { if (words) printf "%s", title }' |
          LC_ALL=C sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' -e "s/'/\\&#39;/g")
fi
# The page's first <title> line, with the greeting's text when there is one.
head_with_title() {
  if [ -z "$title" ]; then
    cat
  else
    CARD_TITLE=$title awk '
      !done && /^<title>.*<\/title>$/ { print "<title>" ENVIRON["CARD_TITLE"] "</title>"; done = 1; next }
      /^<meta (property="og:title"|name="twitter:title") content=".*">$/ {
        sub(/content=".*">$/, ""); print $0 "content=\"" ENVIRON["CARD_TITLE"] "\">"; next
      }
      { print }'
  fi
}

# deflated FILE: FILE's bytes as raw deflate in base64, on one line.
deflated() {
  perl -MCompress::Raw::Zlib -e '
    binmode STDIN; binmode STDOUT; local $/; my $in = <STDIN>; $in = "" unless defined $in;
    my ($d, $status) = Compress::Raw::Zlib::Deflate->new(-Level => 9, -MemLevel => 9, -WindowBits => -15,
                                                          -AppendOutput => 1);
    die "zlib: $status\n" unless $status == Z_OK;
    my $out = "";
    $d->deflate($in, $out) == Z_OK && $d->flush($out) == Z_OK or die "zlib could not deflate\n";
    print $out;' < "$1" | base64 -w 0
}

# The still section, between its begin and end lines, written anew (a page
# made before pages had one is left as it is).
still_line='Open this file in a web browser to see the card play.'
with_still() {
  local picture=''
  [ -z "$still" ] || picture="<img src=\"data:image/jpeg;base64,$(base64 -w 0 -- "$still")\" alt=\"A New Year card\">"
  CARD_STILL="<noscript><div id=\"still\">$picture<p>$still_line</p></div></noscript>" awk '
    /^<!-- still begin -->$/ { print; print ENVIRON["CARD_STILL"]; inside = 1; next }
    /^<!-- still end -->$/ { inside = 0 }
    !inside { print }'
}

# Written next to OUT first, so that OUT is either the old file or the whole
# new one, never a part.
# The page is written by a child that is waited for, so that a signal ends
# it and the run at once rather than after it.
tmp=$(mktemp "$where/.card-pictures.XXXXXX")
writer=""
trap '[ -z "$writer" ] || kill "$writer" 2>/dev/null; rm -f -- "$tmp"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
{
  sed -n "1,/^${begin}\$/p" -- "$page" | head_with_title | with_still
  for name in "${pictures[@]}"; do
    data=$(deflated "$folder/$name")
    read -r crc length < <(printf '%s' "$data" | cksum)
    printf '<script type="application/octet-stream" class="card-picture" data-name="%s" data-size="%s" data-cksum="%s %s">' \
      "$name" "$(stat -L -c %s -- "$folder/$name")" "$crc" "$length"
    printf '%s' "$data"
    printf '</script>\n'
  done
  if [ -n "$sound" ]; then
    read -r crc length < <(printf '%s' "$sound" | cksum)
    printf '<script type="text/plain" id="card-sound" data-cksum="%s %s">%s</script>\n' "$crc" "$length" "$sound"
  fi
  sed -n "/^${end}\$/,\$p" -- "$page"
} > "$tmp" &
writer=$!
wait "$writer"
writer=""
chmod "$mode" -- "$tmp"
mv -f -- "$tmp" "$out"
trap - EXIT
