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
