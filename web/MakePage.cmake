# cmake -DTEMPLATE=... -DPROGRAM=... -DOUT=... -P MakePage.cmake
# Puts the program (one JavaScript file with its WebAssembly inside) into the
# page template where it says <!-- program -->. The pictures go in later.
file(READ "${TEMPLATE}" page)
file(READ "${PROGRAM}" program)
string(FIND "${program}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "${PROGRAM} holds </script and cannot be put inside the page")
endif()
string(FIND "${page}" "<!-- program -->" marker)
if(marker EQUAL -1)
  message(FATAL_ERROR "${TEMPLATE} has no <!-- program --> line for the program")
endif()
string(REPLACE "<!-- program -->" "<script>\n${program}\n</script>" page "${page}")
file(WRITE "${OUT}.part" "${page}")
file(RENAME "${OUT}.part" "${OUT}")
