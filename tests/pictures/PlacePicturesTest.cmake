# cmake -DPLACE=.../PlacePictures.cmake -DSCRATCH=DIR -P PlacePicturesTest.cmake
#
# Data/ beside the program takes a default picture where there is none and
# where the build's own earlier copy still is; a picture that someone put
# there (another file, a link, a folder of that name) is never touched, and a
# new set of defaults replaces only the build's own.
cmake_minimum_required(VERSION 3.21)
set(names Star1.tex Star2.tex Star3.tex Pumaro.texa)
set(failures 0)
macro(fail message)
  message(SEND_ERROR "${message}")
  math(EXPR failures "${failures} + 1")
endmacro()
function(write_set dir tag)
  file(MAKE_DIRECTORY "${dir}")
  foreach(name IN LISTS names)
    file(WRITE "${dir}/${name}" "${tag} ${name}")
  endforeach()
endfunction()
function(place from)
  execute_process(COMMAND ${CMAKE_COMMAND} -DFROM=${from} -DTO=${SCRATCH}/Data
                          -DRECORD=${SCRATCH}/record -P ${PLACE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE said)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "PlacePictures.cmake failed: ${said}")
  endif()
  set(said "${said}" PARENT_SCOPE)
endfunction()
macro(expect name contents)
  set(file "${SCRATCH}/Data/${name}")
  if(IS_SYMLINK "${file}")
    set(held "link")
  elseif(IS_DIRECTORY "${file}")
    set(held "folder")
  elseif(EXISTS "${file}")
    file(READ "${file}" held)
  else()
    set(held "nothing")
  endif()
  if(NOT held STREQUAL "${contents}")
    fail("${when}: Data/${name} holds \"${held}\", expected \"${contents}\"")
  endif()
endmacro()

file(REMOVE_RECURSE "${SCRATCH}")
write_set("${SCRATCH}/old" old)
write_set("${SCRATCH}/new" new)

# A first build on a Data/ where someone already put two pictures (one of
# them a link) and a folder named like a third.
file(MAKE_DIRECTORY "${SCRATCH}/Data/Star3.tex")
file(WRITE "${SCRATCH}/Data/Star1.tex" "mine")
file(WRITE "${SCRATCH}/elsewhere.tex" "linked")
file(CREATE_LINK "${SCRATCH}/elsewhere.tex" "${SCRATCH}/Data/Star2.tex" SYMBOLIC)
set(when "first build")
place("${SCRATCH}/old")
expect(Star1.tex "mine")
expect(Star2.tex "link")
expect(Star3.tex "folder")
expect(Pumaro.texa "old Pumaro.texa")
if(NOT said MATCHES "Kept [^\n]*Star1.tex")
  fail("${when}: the kept Star1.tex is not named: ${said}")
endif()

# New defaults: the build's own copy is replaced, the rest stays.
set(when "new defaults")
place("${SCRATCH}/new")
expect(Star1.tex "mine")
expect(Star2.tex "link")
expect(Pumaro.texa "new Pumaro.texa")
file(READ "${SCRATCH}/elsewhere.tex" linked)
if(NOT linked STREQUAL "linked")
  fail("${when}: the file behind the link was written")
endif()

# Someone edits the build's copy: from then on it is theirs.
set(when "edited copy")
file(WRITE "${SCRATCH}/Data/Pumaro.texa" "my sprite")
place("${SCRATCH}/old")
expect(Pumaro.texa "my sprite")

# A Data/ that already holds the defaults (an earlier build's, with no
# record) follows the defaults from then on; a removed picture comes back.
set(when "no record")
file(REMOVE_RECURSE "${SCRATCH}/Data" "${SCRATCH}/record")
write_set("${SCRATCH}/Data" new)
file(REMOVE "${SCRATCH}/Data/Star1.tex")
place("${SCRATCH}/new")
place("${SCRATCH}/old")
foreach(name IN LISTS names)
  expect(${name} "old ${name}")
endforeach()

file(REMOVE_RECURSE "${SCRATCH}")
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} expectation(s) failed")
endif()
message(STATUS "PlacePictures: all cases hold")
