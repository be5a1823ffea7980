# How a program of the browser build is linked: one JavaScript file with the
# WebAssembly inside, a factory (NewyearCard) that makes a fresh instance of
# the program for a canvas each time it is called, and one thread. The
# program never waits: it runs from the browser's animation frames and
# events, and the runtime ends (telling the page through onExit) when the
# card does.
function(card_browser_program target)
  if(NOT EMSCRIPTEN)
    return()
  endif()
  target_link_options(${target} PRIVATE
    -sMODULARIZE=1 -sEXPORT_NAME=NewyearCard -sSINGLE_FILE=1 -sENVIRONMENT=web
    -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
    -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1
    "-sEXPORTED_RUNTIME_METHODS=['FS']")
endfunction()
