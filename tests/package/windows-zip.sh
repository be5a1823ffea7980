#!/usr/bin/env bash
# windows-zip.sh WINDOWS-BUILD OBJDUMP: the Windows zip as cpack makes it
# holds the .exe and the screensaver .scr without debug sections, its four pictures in Data/,
# README.txt and LICENSE.txt (both with Windows line ends), and nothing else:
# what the card's tables say every card has and the zip holds beside it.
set -uo pipefail
build=$1 objdump=$2
source "$(dirname -- "${BASH_SOURCE[0]}")/../../scripts/lib/card-tables.sh" || exit 1
[ -f "$build/CPackConfig.cmake" ] || { echo "no Windows build at $build (cmake --preset windows && cmake --build --preset windows)" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
(cd "$build" && cpack -B "$scratch/out" >/dev/null) || { echo "cpack failed" >&2; exit 1; }
zips=("$scratch"/out/newyear-card-*-win32.zip)
[ -f "${zips[0]}" ] || { echo "cpack wrote no zip" >&2; exit 1; }
zip=${zips[0]}
listing=$(cmake -E tar tf "$zip" | sed 's|^[^/]*/||' | grep -v '/$' | sort)
echo "$listing"
pictures=$(card_table_pictures required) && data=$(card_table_files Data required) &&
  beside=$(card_table_files zip required) || exit 1
expected=$({ printf 'Data/%s\n' $pictures $data; printf '%s\n' $beside; } | sort)
status=0
if [ "$listing" != "$expected" ]; then
  printf 'the package should hold exactly:\n%s\n' "$expected" >&2
  status=1
fi
(cd "$scratch" && cmake -E tar xf "$zip") || exit 1
top=$(ls -d "$scratch"/newyear-card-*-win32)
for program in newyear-card.exe newyear-card.scr; do
  if "$objdump" -h "$top/$program" | grep -q '\.debug'; then
    echo "the packaged $program carries debug sections" >&2
    status=1
  fi
done
for text in README.txt LICENSE.txt; do
  if grep -qv $'\r$' "$top/$text"; then
    echo "$text has lines without Windows line ends" >&2
    status=1
  fi
done
# The README speaks to the person who received the card: no build commands.
if grep -qE 'card-tex|scripts/|cmake' "$top/README.txt"; then
  echo "README.txt tells the friend on Windows to run commands of the card's maker" >&2
  status=1
fi
echo "${zip##*/}: $(stat -c %s "$zip") bytes, newyear-card.exe $(stat -c %s "$top/newyear-card.exe") bytes, newyear-card.scr $(stat -c %s "$top/newyear-card.scr") bytes"
exit $status
