# Run by cpack once it has written the package: each package file must hold
# every file the package is made of (CPACK_CARD_EXPECTED: paths inside the
# package, a trailing part of the listed name). A package that lacks one
# fails the cpack run: some folder names (square brackets, for one) make
# the staging step find no files and write an empty package with success.
cmake_policy(VERSION 3.20)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(scratch "${package}.check")
  file(REMOVE_RECURSE "${scratch}")
  file(MAKE_DIRECTORY "${scratch}")
  set(listing "")
  if(package MATCHES "\\.deb$")
    # An ar archive of control and data tarballs: the data one is listed.
    execute_process(COMMAND "${CPACK_CARD_CMAKE}" -E tar xf "${package}"
                    WORKING_DIRECTORY "${scratch}" RESULT_VARIABLE status)
    file(GLOB data "${scratch}/data.tar*")
    if(status EQUAL 0 AND data)
      execute_process(COMMAND "${CPACK_CARD_CMAKE}" -E tar tf "${data}"
                      OUTPUT_VARIABLE listing RESULT_VARIABLE status)
    endif()
  else()
    execute_process(COMMAND "${CPACK_CARD_CMAKE}" -E tar tf "${package}"
                    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  endif()
  file(REMOVE_RECURSE "${scratch}")
  set(missing "")
  foreach(expected IN LISTS CPACK_CARD_EXPECTED)
    string(FIND "${listing}" "/${expected}\n" at)
    if(at EQUAL -1)
      list(APPEND missing "${expected}")
    endif()
  endforeach()
  if(NOT status EQUAL 0 OR missing)
    file(REMOVE "${package}")
    string(REPLACE ";" ", " missing "${missing}")
    message(FATAL_ERROR "${package} lacks ${missing} (an empty or partial package, removed). "
            "If the build folder's path holds square brackets, build in a folder without them.")
  endif()
endforeach()
