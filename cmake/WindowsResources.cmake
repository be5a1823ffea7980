# What Windows shows of the program as a file: the icon, the version
# information of its Properties (the project's version) and the manifest
# that declares it DPI-aware, compiled into newyear-card.exe with windres.
enable_language(RC)
set(CARD_COPYRIGHT "Copyright (c) 2026 the newyear-card authors")
set(card_resource_dir ${CMAKE_BINARY_DIR}/resources)
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/newyear-card.manifest.in
               ${card_resource_dir}/newyear-card.manifest @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/newyear-card.rc.in
               ${card_resource_dir}/newyear-card.rc @ONLY)
set_source_files_properties(${card_resource_dir}/newyear-card.rc TARGET_DIRECTORY newyear-card PROPERTIES
  OBJECT_DEPENDS "${CARD_ICON_ICO};${card_resource_dir}/newyear-card.manifest")
target_sources(newyear-card PRIVATE ${card_resource_dir}/newyear-card.rc)
add_dependencies(newyear-card card_icon)

# The screensaver: the same resources, and the default pictures it plays
# with where it finds no Data/ of its own (shells/windows/Screensaver.h).
set(CARD_BUILT_IN_PICTURE_ROWS "")
set(card_built_in_pictures)
foreach(name IN LISTS CARD_PICTURE_NAMES)
  list(FIND CARD_ALL_PICTURE_NAMES ${name} at)
  math(EXPR resource "100 + ${at}")
  string(APPEND CARD_BUILT_IN_PICTURE_ROWS "${resource} 10 \"${CARD_DEFAULT_PICTURES_DIR}/${name}\"\n")
  list(APPEND card_built_in_pictures ${CARD_DEFAULT_PICTURES_DIR}/${name})
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/newyear-card-screensaver.rc.in
               ${card_resource_dir}/newyear-card-screensaver.rc @ONLY)
set_source_files_properties(${card_resource_dir}/newyear-card-screensaver.rc TARGET_DIRECTORY
  newyear-card-screensaver PROPERTIES
  OBJECT_DEPENDS "${CARD_ICON_ICO};${card_resource_dir}/newyear-card.manifest;${card_resource_dir}/newyear-card.rc;${card_built_in_pictures}")
target_sources(newyear-card-screensaver PRIVATE ${card_resource_dir}/newyear-card-screensaver.rc)
add_dependencies(newyear-card-screensaver card_icon card_data)
