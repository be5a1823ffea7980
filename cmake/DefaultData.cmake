# The four default pictures, made by card-tex at build time. The Windows
# build cannot run its own tools, so it uses the native card-tex
# (CARD_TEX_EXECUTABLE, set by the "windows" preset); so does the browser
# build.
#
# pictures/Data (CARD_DEFAULT_PICTURES_DIR) belongs to the build: it is
# rewritten whenever card-tex changes, and the packages, the icon, the tests
# and the benchmarks read only it. Data/ next to the program is for starting
# the card from the build folder: a default picture goes there only where no
# picture of that name is, or where the file is still the one the build put
# there, so a picture a person puts in it is never written over.
set(CARD_DEFAULT_PICTURES_DIR ${CMAKE_BINARY_DIR}/pictures/Data)
set(CARD_TEST_DATA_DIR ${CARD_DEFAULT_PICTURES_DIR})
set(CARD_DEFAULT_PICTURE_FILES)
foreach(name IN LISTS CARD_PICTURE_NAMES)
  list(APPEND CARD_DEFAULT_PICTURE_FILES ${CARD_DEFAULT_PICTURES_DIR}/${name})
endforeach()
set(CARD_DATA_DIR ${CMAKE_BINARY_DIR}/Data)

if(WIN32 OR EMSCRIPTEN)
  set(CARD_TEX_EXECUTABLE "" CACHE FILEPATH "A native card-tex to make the default pictures with")
  if(NOT CARD_TEX_EXECUTABLE OR NOT EXISTS "${CARD_TEX_EXECUTABLE}")
    message(FATAL_ERROR "This build needs a native card-tex: build the native preset first, "
                        "or pass -DCARD_TEX_EXECUTABLE=/path/to/card-tex")
  endif()
  set(card_tex_command ${CARD_TEX_EXECUTABLE})
  set(card_tex_depends ${CARD_TEX_EXECUTABLE})
elseif(TARGET card-tex)
  set(card_tex_command $<TARGET_FILE:card-tex>)
  set(card_tex_depends card-tex)
endif()

if(NOT card_tex_command)
  return()
endif()
add_custom_command(
  OUTPUT ${CARD_DEFAULT_PICTURE_FILES}
  COMMAND ${card_tex_command} defaults ${CARD_DEFAULT_PICTURES_DIR}
  DEPENDS ${card_tex_depends}
  COMMENT "Making the default pictures in pictures/Data/"
  VERBATIM)
# Placed on every build (four small files compared), so that a default
# picture removed from Data/ comes back.
add_custom_target(card_data ALL
  COMMAND ${CMAKE_COMMAND} -DFROM=${CARD_DEFAULT_PICTURES_DIR} -DTO=${CARD_DATA_DIR}
          -DRECORD=${CMAKE_BINARY_DIR}/pictures/placed -P ${CMAKE_SOURCE_DIR}/cmake/PlacePictures.cmake
  DEPENDS ${CARD_DEFAULT_PICTURE_FILES}
  COMMENT "Putting the default pictures in Data/ where there are none"
  VERBATIM)
# The tests' pictures are the build's own defaults. (Only card_data runs the
# commands above: a second target depending on their files would run them a
# second time, at the same time.)
add_custom_target(card_test_data)
add_dependencies(card_test_data card_data)
