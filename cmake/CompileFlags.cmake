# Flags shared by every build. The picture is bit-exact across builds, so no
# fused multiply-add contraction and no fast-math; the 32-bit Windows build
# uses SSE2 arithmetic because x87 extended precision would change results.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)

# Warnings stop the build only where the project checks itself (scripts/test
# and CI turn this on): a newer compiler's new warning must never keep a
# person from building the card.
option(CARD_WERROR "Treat compiler warnings as errors" OFF)
if(CARD_WERROR)
  add_compile_options(-Werror)
endif()
# (Emscripten's toolchain calls WebAssembly "x86"; its floats are IEEE singles.)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "i686|i386|x86$" AND NOT EMSCRIPTEN)
  add_compile_options(-msse2 -mfpmath=sse)
endif()

# Optional sanitizer builds: CARD_SANITIZE=address,undefined or thread.
set(CARD_SANITIZE "" CACHE STRING "Sanitizers to build with (e.g. address,undefined or thread)")
if(CARD_SANITIZE)
  add_compile_options(-fsanitize=${CARD_SANITIZE} -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${CARD_SANITIZE})
endif()
