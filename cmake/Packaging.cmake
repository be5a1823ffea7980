if(NOT TARGET newyear-card)
  return()
endif()
# The Windows package: a ZIP with newyear-card.exe and newyear-card.scr (the
# same card as a screensaver; both stripped), their Data/ folder, a short README.txt and the licence, the two texts with Windows line
# ends so that Notepad shows them as written. What it holds is card/files.txt's
# (by their keys there) and card/pictures.txt's.
if(WIN32)
  install(TARGETS newyear-card newyear-card-screensaver RUNTIME DESTINATION .)
  install(FILES ${CARD_DEFAULT_PICTURE_FILES} DESTINATION Data)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/README.txt.in ${CMAKE_BINARY_DIR}/package/${CARD_FILE_readme}
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/package/${CARD_FILE_licence} @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/package/${CARD_FILE_readme} ${CMAKE_BINARY_DIR}/package/${CARD_FILE_licence}
          DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME newyear-card)
  set(CPACK_PACKAGE_FILE_NAME newyear-card-${PROJECT_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/PackagePictures.cmake)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/CheckPackage.cmake)
  set(CPACK_CARD_CMAKE ${CMAKE_COMMAND})
  set(CPACK_CARD_EXPECTED ${CARD_ZIP_FILE_NAMES})
  foreach(name IN LISTS CARD_PICTURE_NAMES CARD_DATA_FILE_NAMES)
    list(APPEND CPACK_CARD_EXPECTED Data/${name})
  endforeach()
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
  # The desktop entry starts the card through this, which shows the card's
  # problem as a notification when no error box could be shown.
  install(PROGRAMS ${CMAKE_SOURCE_DIR}/packaging/linux/newyear-card-desktop DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The screensaver hack, where the X11 screensavers look for theirs: a link
  # to the program (which finds its pictures from where it really is), and
  # the config file that lists it. Nothing else changes without one.
  set(card_hack_link ${CMAKE_BINARY_DIR}/package/xscreensaver/newyear-card)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package/xscreensaver)
  file(RELATIVE_PATH card_hack_target /${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver /${CMAKE_INSTALL_BINDIR}/newyear-card)
  file(CREATE_LINK ${card_hack_target} ${card_hack_link} SYMBOLIC)
  install(FILES ${card_hack_link} DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/newyear-card.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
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
  string(APPEND card_copyright "
Source code
-----------
The complete source code of this version (${PROJECT_VERSION}) of every program
in this package is in the package itself:

  /usr/share/doc/newyear-card/newyear-card-${PROJECT_VERSION}-source.tar.gz

tar xzf FILE unpacks it into newyear-card-${PROJECT_VERSION}/; build it as its README.md
says (cmake --preset native && cmake --build --preset native). The source of
the FFmpeg libraries that card-render links is Debian's: with a deb-src line
in the apt sources, apt-get source ffmpeg fetches the version Debian ships,
and Debian keeps every version it has shipped at https://snapshot.debian.org/.
")
  file(WRITE ${CMAKE_BINARY_DIR}/package/copyright "${card_copyright}")
  install(FILES ${CMAKE_BINARY_DIR}/package/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The source the copyright file points to: the project's files as they are
  # in the tree being built (git's list where there is one).
  set(card_source_archive ${CMAKE_BINARY_DIR}/package/newyear-card-${PROJECT_VERSION}-source.tar.gz)
  add_custom_target(card_source_archive ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DOUT=${card_source_archive}
            -DPREFIX=newyear-card-${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/SourceArchive.cmake
    BYPRODUCTS ${card_source_archive}
    COMMENT "Packing the source for the Debian package")
  install(FILES ${card_source_archive} DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME newyear-card)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
  set(CPACK_PACKAGE_DESCRIPTION "A full-screen animated New Year greeting card: falling coloured stars,
spinning pictures and fireworks, drawn with OpenGL; Escape ends it.
It is also a screensaver of the XScreenSaver kind.
With card-tex, which makes and converts the card's pictures, and
card-render, which draws the card's frames without a display.")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "newyear-card authors")
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # The libraries the programs link come from dpkg-shlibdeps; Mesa's drivers
  # are loaded at run time, so they are named here.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The card's error box (SDL's X11 box) draws with the X core fonts; the
  # desktop entry's launcher shows a problem as a notification, or in a
  # zenity or xmessage box.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri, libegl-mesa0, xfonts-base, libnotify-bin | zenity | x11-utils")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/CheckPackage.cmake)
  set(CPACK_CARD_CMAKE ${CMAKE_COMMAND})
  set(CPACK_CARD_EXPECTED ${CMAKE_INSTALL_BINDIR}/newyear-card ${CMAKE_INSTALL_BINDIR}/newyear-card-desktop
      ${CMAKE_INSTALL_DATADIR}/applications/newyear-card.desktop ${CMAKE_INSTALL_DOCDIR}/copyright
      ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver/newyear-card ${CMAKE_INSTALL_DATADIR}/xscreensaver/config/newyear-card.xml
      ${CMAKE_INSTALL_DOCDIR}/newyear-card-${PROJECT_VERSION}-source.tar.gz)
  foreach(name IN LISTS CARD_PICTURE_NAMES)
    list(APPEND CPACK_CARD_EXPECTED ${CARD_INSTALL_PICTURES_DIR}/${name})
  endforeach()
  if(TARGET card-tex)
    list(APPEND CPACK_CARD_EXPECTED ${CMAKE_INSTALL_BINDIR}/card-tex)
  endif()
  if(TARGET card-render)
    list(APPEND CPACK_CARD_EXPECTED ${CMAKE_INSTALL_BINDIR}/card-render)
  endif()
  include(CPack)
endif()
