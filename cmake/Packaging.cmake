if(NOT TARGET newyear-card)
  return()
endif()
# The Windows package: a ZIP with newyear-card.exe (stripped), its Data/
# folder, a short README.txt and the licence, the two texts with Windows line
# ends so that Notepad shows them as written.
if(WIN32)
  install(TARGETS newyear-card RUNTIME DESTINATION .)
  install(FILES ${CARD_DEFAULT_PICTURE_FILES} DESTINATION Data)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/README.txt.in ${CMAKE_BINARY_DIR}/package/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/package/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/package/README.txt ${CMAKE_BINARY_DIR}/package/LICENSE.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME newyear-card)
  set(CPACK_PACKAGE_FILE_NAME newyear-card-${PROJECT_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/PackagePictures.cmake)
  include(CPack)
else()
  # Linux: cmake --install, and a Debian package of the same files (cpack).
  install(TARGETS newyear-card RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(TARGET card-tex)
    install(TARGETS card-tex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  if(TARGET card-render)
    install(TARGETS card-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  install(FILES ${CARD_DEFAULT_PICTURE_FILES} DESTINATION ${CARD_INSTALL_PICTURES_DIR})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/newyear-card.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  if(CARD_ICON_PNGS)
    foreach(size IN LISTS CARD_ICON_SIZES)
      install(FILES ${CARD_ICON_DIR}/newyear-card-${size}.png
              DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME newyear-card.png)
    endforeach()
  endif()

  # The copyright file: our licence, and a paragraph for every library under
  # another licence that a program of the package links (packaging/copyright-*.txt).
  file(READ ${CMAKE_SOURCE_DIR}/LICENSE card_copyright)
  file(GLOB card_copyright_parts ${CMAKE_SOURCE_DIR}/packaging/copyright-*.txt)
  list(SORT card_copyright_parts)
  foreach(part IN LISTS card_copyright_parts)
    file(READ ${part} card_copyright_part)
    string(APPEND card_copyright "\n${card_copyright_part}")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/package/copyright "${card_copyright}")
  install(FILES ${CMAKE_BINARY_DIR}/package/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME newyear-card)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
  set(CPACK_PACKAGE_DESCRIPTION "A full-screen animated New Year greeting card: falling coloured stars,
spinning pictures and fireworks, drawn with OpenGL; Escape ends it.
With card-tex, which makes and converts the card's pictures, and
card-render, which draws the card's frames without a display.")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "newyear-card authors")
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # The libraries the programs link come from dpkg-shlibdeps; Mesa's drivers
  # are loaded at run time, so they are named here.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri, libegl-mesa0")
  set(CPACK_STRIP_FILES ON)
  include(CPack)
endif()
