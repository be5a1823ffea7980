# The program's icon, drawn at build time from the default sprite picture:
# one PNG per size that desktops ask for (card-tex rescales the sprite), and
# for Windows one .ico that holds them all (icotool from icoutils).
# Needs DefaultData.cmake first (the sprite and the card-tex to run).
set(CARD_ICON_SIZES 16 32 48 128)
set(CARD_ICON_DIR ${CMAKE_BINARY_DIR}/icon)
set(CARD_ICON_PNGS)
set(card_icon_commands)
foreach(size IN LISTS CARD_ICON_SIZES)
  set(png ${CARD_ICON_DIR}/newyear-card-${size}.png)
  list(APPEND CARD_ICON_PNGS ${png})
  if(size EQUAL 128) # the sprite's own size: the picture as it is
    list(APPEND card_icon_commands COMMAND ${CMAKE_COMMAND} -E copy ${CARD_ICON_DIR}/sprite.png ${png})
    continue()
  endif()
  list(APPEND card_icon_commands
    COMMAND ${card_tex_command} from-png --size ${size} ${CARD_ICON_DIR}/sprite.png ${CARD_ICON_DIR}/sprite-${size}.texa
    COMMAND ${card_tex_command} to-png ${CARD_ICON_DIR}/sprite-${size}.texa ${png})
endforeach()
add_custom_command(
  OUTPUT ${CARD_ICON_PNGS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CARD_ICON_DIR}
  COMMAND ${card_tex_command} to-png ${CARD_DEFAULT_PICTURES_DIR}/${CARD_SPRITE_PICTURE} ${CARD_ICON_DIR}/sprite.png
  ${card_icon_commands}
  # The default sprite comes from card-tex: made again whenever card-tex is.
  DEPENDS card_data ${card_tex_depends}
  COMMENT "Drawing the icon from the default sprite picture"
  VERBATIM)

if(WIN32)
  find_program(CARD_ICOTOOL icotool)
  if(NOT CARD_ICOTOOL)
    message(FATAL_ERROR "The Windows build makes its icon with icotool: apt-get install icoutils")
  endif()
  set(CARD_ICON_ICO ${CARD_ICON_DIR}/newyear-card.ico)
  # The largest size is kept as PNG inside the .ico (as Windows allows since
  # Vista): a quarter of the bytes of the uncompressed form.
  set(card_icon_small ${CARD_ICON_PNGS})
  list(POP_BACK card_icon_small card_icon_large)
  add_custom_command(
    OUTPUT ${CARD_ICON_ICO}
    COMMAND ${CARD_ICOTOOL} --create --output=${CARD_ICON_ICO} ${card_icon_small} --raw=${card_icon_large}
    DEPENDS ${CARD_ICON_PNGS}
    COMMENT "Making newyear-card.ico"
    VERBATIM)
  add_custom_target(card_icon ALL DEPENDS ${CARD_ICON_ICO})
else()
  add_custom_target(card_icon ALL DEPENDS ${CARD_ICON_PNGS})
endif()
