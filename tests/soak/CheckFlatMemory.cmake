# Runs card-render for FRAMES frames at a small size, with memory figures
# after MARK frames and at the end, and fails when the memory grew:
#  - the bytes the scene owns (burst list, sparks, histories) must have the
#    same peak at both points: bursts come and go, nothing stays behind;
#  - the peak heap in use may differ by at most SLACK_KIB: the GL driver's
#    own buffers follow what is on screen and settle over the first
#    thousands of frames (a few kB to a few tens of kB); one burst left
#    behind at every launch (about 20 kB each, one launch per 49 frames)
#    goes over it within a few thousand frames.
# The resident size is reported but not judged: the driver's threads and the
# allocator's arenas move it by a megabyte or two on a loaded machine
# without anything leaking.
# Usage: cmake -DCARD_RENDER=... -DCARD_DATA=... -DFRAMES=N -DMARK=M [-DSLACK_KIB=K] -P CheckFlatMemory.cmake
if(NOT DEFINED SLACK_KIB)
  set(SLACK_KIB 1024)
endif()
execute_process(
  COMMAND ${CARD_RENDER} --data ${CARD_DATA} --size 64x64 --frames-total ${FRAMES}
          --report-memory-at ${MARK},${FRAMES} --stats
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "card-render:\n${output}${errors}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "card-render failed with status ${status}")
endif()

function(read_figures frame prefix)
  string(REGEX MATCH "frame ${frame}: peak RSS ([0-9]+) kB, RSS ([0-9]+) kB, heap in use ([0-9]+) B \\(peak ([0-9]+) B\\), scene ([0-9]+) B \\(peak ([0-9]+) B\\)"
         line "${output}")
  if(NOT line)
    message(FATAL_ERROR "no memory figures for frame ${frame}")
  endif()
  set(${prefix}_peak_rss ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(${prefix}_rss ${CMAKE_MATCH_2} PARENT_SCOPE)
  set(${prefix}_peak_heap ${CMAKE_MATCH_4} PARENT_SCOPE)
  set(${prefix}_peak_scene ${CMAKE_MATCH_6} PARENT_SCOPE)
endfunction()
read_figures(${MARK} early)
read_figures(${FRAMES} late)

message(STATUS "peak RSS: ${early_peak_rss} kB at frame ${MARK}, ${late_peak_rss} kB at frame ${FRAMES}")
set(problems "")
if(NOT early_peak_scene EQUAL late_peak_scene)
  string(APPEND problems "the scene's peak bytes grew from ${early_peak_scene} to ${late_peak_scene}\n")
endif()
math(EXPR heap_growth "(${late_peak_heap} - ${early_peak_heap}) / 1024")
if(heap_growth GREATER SLACK_KIB)
  string(APPEND problems "the peak heap grew by ${heap_growth} kB (${early_peak_heap} -> ${late_peak_heap} B)\n")
endif()
if(problems)
  message(FATAL_ERROR "memory grew between frame ${MARK} and frame ${FRAMES}:\n${problems}")
endif()
