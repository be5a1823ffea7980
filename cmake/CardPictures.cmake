# Reads card/pictures.txt, the one table of the card's pictures, into
#   CARD_PICTURE_NAMES     the file names of the pictures every card has, in
#                          load order (Star1.tex ...)
#   CARD_PICTURE_KINDS     RGB or RGBA for each
#   CARD_PICTURE_TEXTURES  the texture each becomes (star1 ...)
#   CARD_PICTURE_USES      what each shows
#   CARD_OPTIONAL_PICTURE_NAMES (and _KINDS, _TEXTURES, _USES): the pictures
#                          a card may have (Greeting.texa)
#   CARD_ALL_PICTURE_NAMES (and _KINDS, _TEXTURES, _NEEDS, _USES): every row
# Used by the build (cmake -P scripts too: include this file with
# CARD_SOURCE_DIR set, or from the source tree).
if(NOT CARD_SOURCE_DIR)
  get_filename_component(CARD_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
set(CARD_PICTURE_TABLE "${CARD_SOURCE_DIR}/card/pictures.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CARD_PICTURE_TABLE}")
file(STRINGS "${CARD_PICTURE_TABLE}" card_picture_lines REGEX "^[^#]")
foreach(group PICTURE OPTIONAL_PICTURE ALL_PICTURE)
  foreach(column NAMES KINDS TEXTURES NEEDS USES)
    set(CARD_${group}_${column})
  endforeach()
endforeach()
foreach(line IN LISTS card_picture_lines)
  if(NOT line MATCHES "^([A-Za-z0-9_.-]+) +(RGBA?) +([a-z0-9]+) +(required|optional) +(.+)$")
    message(FATAL_ERROR "card/pictures.txt: cannot read the line \"${line}\"")
  endif()
  set(group PICTURE)
  if(CMAKE_MATCH_4 STREQUAL "optional")
    set(group OPTIONAL_PICTURE)
  endif()
  foreach(g ${group} ALL_PICTURE)
    list(APPEND CARD_${g}_NAMES "${CMAKE_MATCH_1}")
    list(APPEND CARD_${g}_KINDS "${CMAKE_MATCH_2}")
    list(APPEND CARD_${g}_TEXTURES "${CMAKE_MATCH_3}")
    list(APPEND CARD_${g}_NEEDS "${CMAKE_MATCH_4}")
    list(APPEND CARD_${g}_USES "${CMAKE_MATCH_5}")
  endforeach()
endforeach()
list(LENGTH CARD_PICTURE_NAMES CARD_PICTURE_COUNT)
list(LENGTH CARD_ALL_PICTURE_NAMES CARD_ALL_PICTURE_COUNT)
# The sprite's picture (the icons are drawn from it).
list(FIND CARD_PICTURE_TEXTURES sprite card_sprite_at)
list(GET CARD_PICTURE_NAMES ${card_sprite_at} CARD_SPRITE_PICTURE)
