# Sourced by the scripts: the card's two tables, card/pictures.txt (its
# pictures) and card/files.txt (its other files, and what the Windows zip
# holds beside them). Each row is a name, two words, required or optional,
# and what it is. Needs only bash.

card_tables_dir="$(dirname -- "${BASH_SOURCE[0]}")/../../card"

# card_table TABLE: the rows of card/TABLE (pictures.txt or files.txt), one a
# line, as "NAME SECOND THIRD NEEDS"; false, with the line said on standard
# error, when a line is neither a row nor a comment, or the table is not there.
card_table() {
  local table=$card_tables_dir/$1 line
  local row='^([A-Za-z0-9_.-]+) +([A-Za-z0-9]+) +([a-z0-9]+) +(required|optional) +(.+)$'
  if [ ! -f "$table" ]; then
    echo "the card's table $1 is not in $card_tables_dir" >&2
    return 1
  fi
  while IFS= read -r line || [ -n "$line" ]; do
    case $line in '#'* | '') continue ;; esac
    if [[ ! $line =~ $row ]]; then
      printf 'card/%s: cannot read the line "%s"\n' "$1" "$line" >&2
      return 1
    fi
    printf '%s %s %s %s\n' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" "${BASH_REMATCH[3]}" "${BASH_REMATCH[4]}"
  done < "$table"
}

# card_table_pictures NEEDS: the pictures every card has (required) or a card may
# have (optional), in the card's order, on one line.
card_table_pictures() {
  local rows
  rows=$(card_table pictures.txt) || return 1
  awk -v needs="$1" '$4 == needs { printf "%s%s", (n++ ? " " : ""), $1 }' <<<"$rows"
}

# card_table_files PLACE NEEDS: the card's files besides its pictures in PLACE
# (Data, the card's folder; zip, beside it in the Windows zip) that every
# card has (required) or a card may have (optional), on one line.
card_table_files() {
  local rows
  rows=$(card_table files.txt) || return 1
  awk -v place="$1" -v needs="$2" '$2 == place && $4 == needs { printf "%s%s", (n++ ? " " : ""), $1 }' <<<"$rows"
}
