# Data/: the four default pictures, written by card-tex into the build tree
# next to the program. The Windows build cannot run its own tools, so it uses
# the native card-tex (CARD_TEX_EXECUTABLE, set by the "windows" preset); so
# does the browser build.
set(CARD_DATA_DIR ${CMAKE_BINARY_DIR}/Data)
set(CARD_DATA_FILES
    ${CARD_DATA_DIR}/Star1.tex ${CARD_DATA_DIR}/Star2.tex
    ${CARD_DATA_DIR}/Star3.tex ${CARD_DATA_DIR}/Pumaro.texa)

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
  OUTPUT ${CARD_DATA_FILES}
  COMMAND ${card_tex_command} defaults ${CARD_DATA_DIR}
  DEPENDS ${card_tex_depends}
  COMMENT "Making the default pictures in Data/"
  VERBATIM)
add_custom_target(card_data ALL DEPENDS ${CARD_DATA_FILES})
