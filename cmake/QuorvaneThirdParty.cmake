# The libraries of the keyword library, as two targets that every part links
# the same way on both systems:
#   SQLite::SQLite3        the SQLite C API (sqlite3.h)
#   Quorvane::xlsxwriter   libxlsxwriter (xlsxwriter.h)
#
# On Linux they are Debian's libsqlite3-dev and libxlsxwriter-dev. Debian has
# neither for mingw-w64, so the Windows build compiles both, as static
# libraries, from Debian's own source packages, which scripts/install-deps
# fetches and unpacks into QUORVANE_THIRD_PARTY_SOURCES. Nothing is fetched at
# build time.

if(NOT WIN32)
  if(NOT TARGET SQLite::SQLite3)
    find_package(SQLite3 REQUIRED)
  endif()
  if(NOT TARGET Quorvane::xlsxwriter)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
    add_library(Quorvane::xlsxwriter INTERFACE IMPORTED)
    target_link_libraries(Quorvane::xlsxwriter INTERFACE PkgConfig::XLSXWRITER)
  endif()
  return()
endif()
