# cmake -DNODE=... -DWEB=scene_trace.js -DNATIVE=scene_trace -P CompareTraces.cmake
# The digests after a scripted run (the scene's, or the sound's with
# sound_trace), in WebAssembly under node and in the native build: the same,
# line for line.
if(NOT EXISTS "${NATIVE}")
  message(FATAL_ERROR "${NATIVE} is missing: build the native preset first")
endif()
execute_process(COMMAND "${NODE}" "${WEB}" OUTPUT_VARIABLE web RESULT_VARIABLE web_status)
execute_process(COMMAND "${NATIVE}" OUTPUT_VARIABLE native RESULT_VARIABLE native_status)
if(NOT web_status EQUAL 0 OR NOT native_status EQUAL 0)
  message(FATAL_ERROR "${NATIVE} failed: browser ${web_status}, native ${native_status}")
endif()
if(native STREQUAL "")
  message(FATAL_ERROR "the native ${NATIVE} wrote nothing")
endif()
if(NOT web STREQUAL native)
  message(FATAL_ERROR "the browser's digests differ from the native ones:\nbrowser:\n${web}\nnative:\n${native}")
endif()
string(REGEX MATCHALL "\n" lines "${native}")
list(LENGTH lines count)
message(STATUS "the browser and the native build agree on ${count} digests")
