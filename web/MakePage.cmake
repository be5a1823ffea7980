# cmake -DTEMPLATE=... -DPROGRAM=... -DOUT=... -P MakePage.cmake
# Puts the program (one JavaScript file with its WebAssembly inside) into the
# page template where it says <!-- program -->, with the POSIX cksum of the
# script's text (its CRC and length, as coreutils' cksum prints them) for
# the page to check itself by, and writes in the picture files from the
# card's table (card-pictures.sh reads them there) and the sprite picture the
# page draws its icon from, and the page's words in every language (the
# "page" part of words.json beside this file). The page's own script, its
# words, its loading line, its style sheet and what it shows beside the card
# get their cksums too, so that the page checks every part of itself that
# could stop the card. The pictures go in later.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/CardPictures.cmake)
file(READ "${TEMPLATE}" page)
file(READ "${PROGRAM}" program)

# The POSIX cksum ("CRC length") of a text, into the variable named out.
function(cksum_of text out)
  file(WRITE "${OUT}.checked" "${text}")
  execute_process(COMMAND cksum "${OUT}.checked" OUTPUT_VARIABLE sum RESULT_VARIABLE status)
  file(REMOVE "${OUT}.checked")
  if(NOT status EQUAL 0 OR NOT sum MATCHES "^([0-9]+) ([0-9]+) ")
    message(FATAL_ERROR "cksum could not check the page's ${out}")
  endif()
  set(${out} "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

# The element of the page that opens with the tag `opening` (which must be
# there once) gets data-cksum, the cksum of its text up to `closing`.
function(check_element opening closing)
  string(FIND "${page}" "${opening}" at)
  string(FIND "${page}" "${opening}" last REVERSE)
  if(at EQUAL -1 OR NOT at EQUAL last)
    message(FATAL_ERROR "${TEMPLATE} must hold ${opening} once")
  endif()
  string(LENGTH "${opening}" length)
  math(EXPR from "${at} + ${length}")
  string(SUBSTRING "${page}" 0 ${at} before)
  string(SUBSTRING "${page}" ${from} -1 rest)
  string(FIND "${rest}" "${closing}" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE}: ${opening} is not closed")
  endif()
  string(SUBSTRING "${rest}" 0 ${end} text)
  if(text MATCHES "\r")
    message(FATAL_ERROR "${TEMPLATE}: ${opening} holds a carriage return, which the page's check could not see")
  endif()
  cksum_of("${text}" sum)
  string(REGEX REPLACE ">$" " data-cksum=\"${sum}\">" opening "${opening}")
  set(page "${before}${opening}${rest}" PARENT_SCOPE)
endfunction()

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
string(REPLACE "@CARD_SPRITE_PICTURE@" "${CARD_SPRITE_PICTURE}" page "${page}")
file(READ "${CMAKE_CURRENT_LIST_DIR}/words.json" words)
string(JSON page_words ERROR_VARIABLE words_error GET "${words}" page)
if(words_error)
  message(FATAL_ERROR "${CMAKE_CURRENT_LIST_DIR}/words.json: ${words_error}")
endif()
string(FIND "${page_words}" "</" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "the page's words in words.json hold </, which would end the page's script")
endif()
string(REPLACE "@CARD_PAGE_WORDS@" "${page_words}" page "${page}")
list(JOIN CARD_PICTURE_NAMES " " picture_files)
string(REPLACE "@CARD_PICTURE_FILES@" "${picture_files}" page "${page}")
list(JOIN CARD_ALL_PICTURE_NAMES " " all_picture_files)
string(REPLACE "@CARD_ALL_PICTURE_FILES@" "${all_picture_files}" page "${page}")
check_element("<script id=\"card-words\">" "</script>")
check_element("<script id=\"card-loading\">" "</script>")
check_element("<style id=\"card-style\">" "</style>")
check_element("<script type=\"text/html\" id=\"card-markup\">" "</script>")
check_element("<script id=\"card-page\">" "</script>")
cksum_of("${script_text}" sum)
string(REPLACE "<!-- program -->" "<script id=\"card-program\" data-cksum=\"${sum}\">${script_text}</script>" page "${page}")
file(WRITE "${OUT}.part" "${page}")
file(RENAME "${OUT}.part" "${OUT}")
