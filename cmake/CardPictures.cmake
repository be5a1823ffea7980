# Reads card/pictures.txt, the one table of the card's pictures, into
#   CARD_PICTURE_NAMES     the file names, in load order (Star1.tex ...)
#   CARD_PICTURE_KINDS     RGB or RGBA for each
#   CARD_PICTURE_TEXTURES  the texture each becomes (star1 ...)
#   CARD_PICTURE_USES      what each shows
# Used by the build (cmake -P scripts too: include this file with
# CARD_SOURCE_DIR set, or from the source tree).
if(NOT CARD_SOURCE_DIR)
  get_filename_component(CARD_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
set(CARD_PICTURE_TABLE "${CARD_SOURCE_DIR}/card/pictures.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CARD_PICTURE_TABLE}")
file(STRINGS "${CARD_PICTURE_TABLE}" card_picture_lines REGEX "^[^#]")
set(CARD_PICTURE_NAMES)
set(CARD_PICTURE_KINDS)
set(CARD_PICTURE_TEXTURES)
set(CARD_PICTURE_USES)
foreach(line IN LISTS card_picture_lines)
  if(NOT line MATCHES "^([A-Za-z0-9_.-]+) +(RGBA?) +([a-z0-9]+) +(.+)$")
    message(FATAL_ERROR "card/pictures.txt: cannot read the line \"${line}\"")
  endif()
  list(APPEND CARD_PICTURE_NAMES "${CMAKE_MATCH_1}")
  list(APPEND CARD_PICTURE_KINDS "${CMAKE_MATCH_2}")
  list(APPEND CARD_PICTURE_TEXTURES "${CMAKE_MATCH_3}")
  list(APPEND CARD_PICTURE_USES "${CMAKE_MATCH_4}")
endforeach()
list(LENGTH CARD_PICTURE_NAMES CARD_PICTURE_COUNT)
# The sprite's picture (the icons are drawn from it).
list(FIND CARD_PICTURE_TEXTURES sprite card_sprite_at)
list(GET CARD_PICTURE_NAMES ${card_sprite_at} CARD_SPRITE_PICTURE)
