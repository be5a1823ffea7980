# How a program of the browser build is linked: one JavaScript file with the
# WebAssembly inside, a factory (NewyearCard) that makes a fresh instance of
# the program for a canvas each time it is called, one thread, and the
# stack suspended (ASYNCIFY) wherever the platform layer waits, so that the
# program's own blocking message loop and message box run as written.
# The compiler instruments every function that might reach a wait, which,
# since any indirect call might, is nearly all of them; the drawing and the
# scene's steps never wait, and leaving them out of the instrumentation
# (ASYNCIFY_REMOVE) makes a frame about two and a half times faster and the
# page smaller. This list can only be too short, never wrong: a name that
# the optimiser inlined away leaves its caller instrumented, which costs
# speed but still waits correctly; the waiting paths (the loop, the message
# box from WM_CREATE) are whatever is not listed.
# Windows never maps the lowest 64 KB of memory, which is how a class name
# that is a pointer is told from one that is an atom; the program's data
# starts above it here too.
function(card_browser_program target)
  if(NOT EMSCRIPTEN)
    return()
  endif()
  target_link_options(${target} PRIVATE
    -sMODULARIZE=1 -sEXPORT_NAME=NewyearCard -sSINGLE_FILE=1 -sENVIRONMENT=web
    -sASYNCIFY=1
    "-sASYNCIFY_REMOVE=['operator*new*','gl*','Draw*','FixedFunction::*','TrailParticle::*','*SpawnStar*']"
    -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
    -sGLOBAL_BASE=65536 -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1
    "-sEXPORTED_RUNTIME_METHODS=['FS']")
endfunction()
