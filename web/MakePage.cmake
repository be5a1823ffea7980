# cmake -DTEMPLATE=... -DPROGRAM=... -DOUT=... -P MakePage.cmake
# Puts the program (one JavaScript file with its WebAssembly inside) into the
# page template where it says <!-- program -->, with the POSIX cksum of the
# script's text (its CRC and length, as coreutils' cksum prints them) for
# the page to check itself by, and writes in the picture files from the
# card's table (card-pictures.sh reads them there) and the sprite picture the
# page draws its icon from. The pictures go in later.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/CardPictures.cmake)
file(READ "${TEMPLATE}" page)
file(READ "${PROGRAM}" program)
string(FIND "${program}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "${PROGRAM} holds </script and cannot be put inside the page")
endif()
if(program MATCHES "\r")
  message(FATAL_ERROR "${PROGRAM} holds a carriage return, which the page's check could not see")
endif()
string(FIND "${page}" "<!-- program -->" marker)
if(marker EQUAL -1)
  message(FATAL_ERROR "${TEMPLATE} has no <!-- program --> line for the program")
endif()
set(script_text "\n${program}\n")
file(WRITE "${OUT}.script" "${script_text}")
execute_process(COMMAND cksum "${OUT}.script" OUTPUT_VARIABLE sum RESULT_VARIABLE status)
file(REMOVE "${OUT}.script")
if(NOT status EQUAL 0 OR NOT sum MATCHES "^([0-9]+) ([0-9]+) ")
  message(FATAL_ERROR "cksum could not check ${PROGRAM}")
endif()
set(sum "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
string(REPLACE "<!-- program -->" "<script id=\"card-program\" data-cksum=\"${sum}\">${script_text}</script>" page "${page}")
string(REPLACE "@CARD_SPRITE_PICTURE@" "${CARD_SPRITE_PICTURE}" page "${page}")
list(JOIN CARD_PICTURE_NAMES " " picture_files)
string(REPLACE "@CARD_PICTURE_FILES@" "${picture_files}" page "${page}")
file(WRITE "${OUT}.part" "${page}")
file(RENAME "${OUT}.part" "${OUT}")
