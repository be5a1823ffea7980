# Run by cpack after it has staged the Windows package: with
# -D CARD_PACKAGE_PICTURES=FOLDER (scripts/pack does that) the pictures of
# FOLDER take the place of the default ones, so the zip carries a person's
# own card. Only the files of the card's tables are taken.
if(NOT CARD_PACKAGE_PICTURES)
  return()
endif()
set(card_staged_data "${CPACK_TEMPORARY_DIRECTORY}/Data")
if(NOT IS_DIRECTORY "${card_staged_data}")
  message(FATAL_ERROR "the staged package has no Data folder (${card_staged_data})")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/CardPictures.cmake")
foreach(name IN LISTS CARD_PICTURE_NAMES CARD_DATA_FILE_NAMES)
  if(NOT EXISTS "${CARD_PACKAGE_PICTURES}/${name}" OR IS_DIRECTORY "${CARD_PACKAGE_PICTURES}/${name}")
    message(FATAL_ERROR "${CARD_PACKAGE_PICTURES}/${name} is missing")
  endif()
  file(COPY_FILE "${CARD_PACKAGE_PICTURES}/${name}" "${card_staged_data}/${name}")
endforeach()
# A file only some cards have (the greeting, its text, the sender's choice
# of sound) goes in when the folder has it.
foreach(name IN LISTS CARD_OPTIONAL_PICTURE_NAMES CARD_OPTIONAL_DATA_FILE_NAMES)
  if(EXISTS "${CARD_PACKAGE_PICTURES}/${name}" AND NOT IS_DIRECTORY "${CARD_PACKAGE_PICTURES}/${name}")
    file(COPY_FILE "${CARD_PACKAGE_PICTURES}/${name}" "${card_staged_data}/${name}")
  endif()
endforeach()
message(STATUS "Pictures from ${CARD_PACKAGE_PICTURES}")
