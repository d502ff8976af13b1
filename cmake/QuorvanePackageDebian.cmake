# The Debian package, build/package/quorvane_<version>_amd64.deb, made by
# `scripts/build package` with CPack from the install rules of
# cmake/QuorvaneInstall.cmake. Depends comes from the programs' libraries
# (dpkg-shlibdeps), never from a list kept by hand.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quorvane maintainers <maintainers@users.noreply.c-seed-8c432abc.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_SOURCE_DIR}/build/package)
set(CPACK_OUTPUT_FILE_PREFIX "")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is loaded at the first request (service/curl_library.cpp) and libpq
# when a library on a PostgreSQL server is opened (library/libpq_library.h),
# so dpkg-shlibdeps does not see them among the programs' libraries. Their
# entries are taken from the shlibs files of the packages that ship the
# libraries found here, as dpkg-shlibdeps takes the others.
find_package(CURL REQUIRED)
get_filename_component(curl_directory "${CURL_LIBRARIES}" DIRECTORY)
# Each the soname that the program loads, and its library's shlibs entry.
set(loaded_libraries "${curl_directory}/libcurl.so.4|libcurl 4" "${LIBPQ_LIBDIR}/libpq.so.5|libpq 5")
set(loaded_depends "")
set(problem "")
foreach(loaded IN LISTS loaded_libraries)
  string(REPLACE "|" ";" loaded "${loaded}")
  list(GET loaded 0 library)
  list(GET loaded 1 entry)
  set(shlibs "")
  execute_process(COMMAND dpkg-query --search "${library}"
                  OUTPUT_VARIABLE owner RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT failed)
    string(REGEX REPLACE ":.*" "" package "${owner}")
    execute_process(COMMAND dpkg-query --control-show "${package}" shlibs
                    OUTPUT_VARIABLE shlibs RESULT_VARIABLE failed)
  endif()
  if(NOT failed AND shlibs MATCHES "(^|\n)${entry} ([^\n]+)")
    list(APPEND loaded_depends "${CMAKE_MATCH_2}")
  else()
    set(problem "No Debian package with a shlibs entry ships ${library}: run scripts/install-deps")
  endif()
endforeach()
if(NOT problem)
  string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS ${loaded_depends})
else()
  # The programs still build; only the package, which would lack the
  # dependency, is refused.
  message(WARNING "${problem}")
  add_custom_target(package_dependencies COMMAND ${CMAKE_COMMAND} -E echo "${problem}"
                    COMMAND ${CMAKE_COMMAND} -E false)
  add_dependencies(package_contents package_dependencies)
endif()
# The window's texts are Chinese; without a CJK font they show as boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "keyword research tool with a bulk miner and a keyword library\n"
    "Quorvane asks a keyword service for the keywords it recommends for a seed\n"
    "keyword, with the seed's search volumes, and expands every listed keyword\n"
    "into its own recommendations.\n"
    "\n"
    "This package carries the window (quorvane), the bulk miner into CSV files\n"
    "and keyword libraries (quorvane-batch), the keyword library's tool for\n"
    "exports, roots, groups and HTML reports (quorvane-library), and a demo\n"
    "keyword service to try them offline (quorvane-demo-service).")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})

include(CPack)
