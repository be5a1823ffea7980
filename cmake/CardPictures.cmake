# Reads the card's two tables: card/pictures.txt, the card's pictures, and
# card/files.txt, its other files and what the Windows zip holds beside them.
# From card/pictures.txt:
#   CARD_PICTURE_NAMES     the file names of the pictures every card has, in
#                          load order (Star1.tex ...)
#   CARD_PICTURE_KINDS     RGB or RGBA for each
#   CARD_PICTURE_TEXTURES  the texture each becomes (star1 ...)
#   CARD_PICTURE_USES      what each shows
#   CARD_OPTIONAL_PICTURE_NAMES (and _KINDS, _TEXTURES, _USES): the pictures
#                          a card may have (Greeting.texa)
#   CARD_ALL_PICTURE_NAMES (and _KINDS, _TEXTURES, _NEEDS, _USES): every row
# From card/files.txt:
#   CARD_DATA_FILE_NAMES   the files besides the pictures that every card's
#                          Data/ holds, and CARD_OPTIONAL_DATA_FILE_NAMES those
#                          a card may hold (Greeting.txt ...)
#   CARD_ZIP_FILE_NAMES    what the Windows zip holds beside Data/
#                          (newyear-card.exe ...)
#   CARD_ALL_FILE_NAMES (and _PLACES, _KEYS, _NEEDS, _USES): every row
#   CARD_FILE_<key>        the file of each key (CARD_FILE_readme: README.txt)
# Used by the build (cmake -P scripts too: include this file with
# CARD_SOURCE_DIR set, or from the source tree).
if(NOT CARD_SOURCE_DIR)
  get_filename_component(CARD_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
set(CARD_PICTURE_TABLE "${CARD_SOURCE_DIR}/card/pictures.txt")
set(CARD_FILE_TABLE "${CARD_SOURCE_DIR}/card/files.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CARD_PICTURE_TABLE}" "${CARD_FILE_TABLE}")

# card_read_table(TABLE SECOND GROUP OPTIONAL_GROUP ALL_GROUP SECOND_COLUMN THIRD_COLUMN):
# the rows of one of the tables (a name, two words, required or optional, and
# what it is), the second word one of SECOND (a regular expression), appended
# to CARD_<group>_NAMES, _<SECOND_COLUMN>, _<THIRD_COLUMN>, _NEEDS and _USES,
# for GROUP or OPTIONAL_GROUP by the row's need and for ALL_GROUP.
macro(card_read_table table second group optional_group all_group second_column third_column)
  file(STRINGS "${table}" card_table_lines REGEX "^[^#]")
  set(card_table_columns NAMES ${second_column} ${third_column} NEEDS USES)
  foreach(g ${group} ${optional_group} ${all_group})
    foreach(column NAMES ${second_column} ${third_column} NEEDS USES)
      set(CARD_${g}_${column})
    endforeach()
  endforeach()
  foreach(line IN LISTS card_table_lines)
    if(NOT line MATCHES "^([A-Za-z0-9_.-]+) +([A-Za-z0-9]+) +([a-z0-9]+) +(required|optional) +(.+)$")
      message(FATAL_ERROR "${table}: cannot read the line \"${line}\"")
    endif()
    set(card_table_row "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}" "${CMAKE_MATCH_3}" "${CMAKE_MATCH_4}" "${CMAKE_MATCH_5}")
    if(NOT CMAKE_MATCH_2 MATCHES "^(${second})$")
      message(FATAL_ERROR "${table}: cannot read the line \"${line}\"")
    endif()
    set(card_table_group ${group})
    list(GET card_table_row 3 card_table_need)
    if(card_table_need STREQUAL "optional")
      set(card_table_group ${optional_group})
    endif()
    foreach(g ${card_table_group} ${all_group})
      foreach(column value IN ZIP_LISTS card_table_columns card_table_row)
        list(APPEND CARD_${g}_${column} "${value}")
      endforeach()
    endforeach()
  endforeach()
endmacro()

card_read_table("${CARD_PICTURE_TABLE}" "RGBA?" PICTURE OPTIONAL_PICTURE ALL_PICTURE KINDS TEXTURES)
list(LENGTH CARD_PICTURE_NAMES CARD_PICTURE_COUNT)
list(LENGTH CARD_ALL_PICTURE_NAMES CARD_ALL_PICTURE_COUNT)
# The sprite's picture (the icons are drawn from it).
list(FIND CARD_PICTURE_TEXTURES sprite card_sprite_at)
list(GET CARD_PICTURE_NAMES ${card_sprite_at} CARD_SPRITE_PICTURE)

card_read_table("${CARD_FILE_TABLE}" "Data|zip" FILE OPTIONAL_FILE ALL_FILE PLACES KEYS)
set(CARD_DATA_FILE_NAMES)
set(CARD_OPTIONAL_DATA_FILE_NAMES)
set(CARD_ZIP_FILE_NAMES)
set(card_file_keys)
foreach(name place key need IN ZIP_LISTS CARD_ALL_FILE_NAMES CARD_ALL_FILE_PLACES CARD_ALL_FILE_KEYS
                                         CARD_ALL_FILE_NEEDS)
  list(FIND card_file_keys "${key}" card_file_at)
  if(NOT card_file_at EQUAL -1)
    message(FATAL_ERROR "${CARD_FILE_TABLE}: two files have the key ${key}")
  endif()
  list(APPEND card_file_keys ${key})
  set(CARD_FILE_${key} "${name}")
  if(place STREQUAL "zip")
    list(APPEND CARD_ZIP_FILE_NAMES "${name}")
  elseif(need STREQUAL "optional")
    list(APPEND CARD_OPTIONAL_DATA_FILE_NAMES "${name}")
  else()
    list(APPEND CARD_DATA_FILE_NAMES "${name}")
  endif()
endforeach()
