# cmake -DCHECK=CheckPackage.cmake -DSCRATCH=DIR -P CheckPackageTest.cmake
# cpack's check of what it wrote: an empty zip (what cpack writes with
# success when the staging step finds no files) and one that lacks a file
# fail the run and are removed; a whole one passes and stays.
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/stage/card/Data")
file(WRITE "${SCRATCH}/stage/card/newyear-card.exe" "MZ")
file(WRITE "${SCRATCH}/stage/card/Data/Star1.tex" "star")
set(expected "newyear-card.exe;Data/Star1.tex")

function(check_zip name entries want)
  set(zip "${SCRATCH}/${name}.zip")
  string(REPLACE ";" "\n" listing "${entries}")
  file(WRITE "${SCRATCH}/entries" "${listing}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf "${zip}" --format=zip "--files-from=${SCRATCH}/entries"
                  WORKING_DIRECTORY "${SCRATCH}/stage")
  execute_process(COMMAND ${CMAKE_COMMAND} "-DCPACK_PACKAGE_FILES=${zip}" "-DCPACK_CARD_CMAKE=${CMAKE_COMMAND}"
                          "-DCPACK_CARD_EXPECTED=${expected}" -P "${CHECK}"
                  RESULT_VARIABLE status ERROR_VARIABLE said)
  if(want STREQUAL "pass" AND (NOT status EQUAL 0 OR NOT EXISTS "${zip}"))
    message(SEND_ERROR "${name}: a whole zip was refused: ${said}")
  elseif(want STREQUAL "fail" AND (status EQUAL 0 OR EXISTS "${zip}" OR NOT said MATCHES "lacks"))
    message(SEND_ERROR "${name}: a zip without its files passed (status ${status}): ${said}")
  endif()
endfunction()

check_zip(whole "card/newyear-card.exe;card/Data/Star1.tex" pass)
check_zip(empty "" fail)
check_zip(no-pictures "card/newyear-card.exe" fail)
file(REMOVE_RECURSE "${SCRATCH}")
