# cmake -DFROM=DIR -DTO=DIR -DRECORD=DIR -P PlacePictures.cmake
#
# Copies the card's pictures (card/pictures.txt) from FROM into TO, but only where TO has no
# file of that name, or where TO's file is byte for byte the copy this script
# put there last time (kept in RECORD). Any other file in TO is someone's own
# picture and stays as it is.
cmake_minimum_required(VERSION 3.21)
foreach(var FROM TO RECORD)
  if(NOT ${var})
    message(FATAL_ERROR "PlacePictures.cmake needs -D${var}=...")
  endif()
endforeach()
include("${CMAKE_CURRENT_LIST_DIR}/CardPictures.cmake")
file(MAKE_DIRECTORY "${TO}" "${RECORD}")
foreach(name IN LISTS CARD_PICTURE_NAMES)
  set(target "${TO}/${name}")
  set(record "${RECORD}/${name}")
  file(SHA256 "${FROM}/${name}" default_hash)
  set(ours FALSE)
  if(NOT EXISTS "${target}" AND NOT IS_SYMLINK "${target}")
    set(ours TRUE)
  elseif(NOT IS_SYMLINK "${target}" AND NOT IS_DIRECTORY "${target}")
    file(SHA256 "${target}" target_hash)
    set(record_hash "")
    if(EXISTS "${record}")
      file(SHA256 "${record}" record_hash)
    endif()
    # The copy placed last time, or already the default picture itself.
    if(target_hash STREQUAL record_hash OR target_hash STREQUAL default_hash)
      set(ours TRUE)
    endif()
  endif()
  if(ours)
    file(COPY_FILE "${FROM}/${name}" "${target}")
    file(COPY_FILE "${FROM}/${name}" "${record}")
  else()
    message(STATUS "Kept ${target}: it is not a picture the build put there")
  endif()
endforeach()
