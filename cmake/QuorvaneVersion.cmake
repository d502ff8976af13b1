# The project's one version, project(VERSION) in CMakeLists.txt, as a header
# (quorvane/version.h, target quorvane_version) for the programs' --version.
# The product page, the Windows read-me and the Debian package take the same
# PROJECT_VERSION from CMake.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version/version.h.in ${CMAKE_BINARY_DIR}/generated/quorvane/version.h @ONLY)
add_library(quorvane_version INTERFACE)
target_include_directories(quorvane_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
