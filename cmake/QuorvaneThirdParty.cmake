# The libraries of the keyword library, as two targets that every part links
# the same way on both systems:
#   SQLite::SQLite3        the SQLite C API (sqlite3.h)
#   Quorvane::xlsxwriter   libxlsxwriter (xlsxwriter.h)
# and the command-line parser of the programs:
#   CLI11::CLI11           CLI11 (CLI/CLI.hpp)
# and the PostgreSQL client library:
#   Quorvane::libpq_headers  libpq's headers alone (libpq-fe.h); nothing
#                            links libpq, which is loaded when a library on a
#                            server is opened (library/libpq_library.h). On
#                            Windows QUORVANE_LIBPQ_DLL names the DLL that
#                            goes beside the programs and the tests.
#
# On Linux they are Debian's libsqlite3-dev, libxlsxwriter-dev and libpq-dev.
# Debian has none of them for mingw-w64, so the Windows build compiles SQLite
# and libxlsxwriter, as static libraries, from Debian's own source packages,
# which scripts/install-deps fetches and unpacks into
# QUORVANE_THIRD_PARTY_SOURCES; libpq, which PostgreSQL builds with its own
# configure, scripts/install-deps builds there as a DLL from Debian's
# PostgreSQL source package. Nothing is fetched or built from there at build
# time.

# CLI11 is headers alone, so the build machine's copy serves the cross build
# too: copied apart, because /usr/include itself must not reach a compiler for
# another system. Made here, in the top folder, so that every folder below
# sees the one target.
if(NOT TARGET CLI11::CLI11)
  if(CMAKE_CROSSCOMPILING)
    find_file(CLI11_HEADER CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
    get_filename_component(cli11_headers "${CLI11_HEADER}" DIRECTORY)
    file(COPY "${cli11_headers}" DESTINATION "${PROJECT_BINARY_DIR}/cli11")
    add_library(CLI11::CLI11 INTERFACE IMPORTED)
    target_include_directories(CLI11::CLI11 INTERFACE "${PROJECT_BINARY_DIR}/cli11")
  else()
    find_package(CLI11 REQUIRED)
  endif()
endif()

# quorvane_libpq_beside(target): on Windows, libpq.dll copied beside the
# target's file after each build, for a program or test that opens a library
# on a server in the build tree; nothing on Linux.
function(quorvane_libpq_beside target)
  if(WIN32)
    add_custom_command(TARGET ${target} POST_BUILD
                       COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QUORVANE_LIBPQ_DLL} $<TARGET_FILE_DIR:${target}>)
  endif()
endfunction()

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
  if(NOT TARGET Quorvane::libpq_headers)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(LIBPQ REQUIRED libpq)
    add_library(Quorvane::libpq_headers INTERFACE IMPORTED)
    target_include_directories(Quorvane::libpq_headers INTERFACE ${LIBPQ_INCLUDE_DIRS})
  endif()
  return()
endif()

# The Windows build. Third-party code is compiled with neither our warning
# set nor -Werror: its warnings are its authors' to fix.
enable_language(C)
set(QUORVANE_THIRD_PARTY_SOURCES /usr/local/src/quorvane CACHE PATH
    "Sources of SQLite and libxlsxwriter, and libpq, for the Windows build (made by scripts/install-deps)")
set(sqlite_sources ${QUORVANE_THIRD_PARTY_SOURCES}/sqlite3)
set(xlsxwriter_sources ${QUORVANE_THIRD_PARTY_SOURCES}/libxlsxwriter)
set(libpq_build ${QUORVANE_THIRD_PARTY_SOURCES}/libpq)
foreach(needed ${sqlite_sources}/sqlite3.c ${xlsxwriter_sources}/include/xlsxwriter.h
               ${libpq_build}/bin/libpq.dll ${libpq_build}/include/libpq-fe.h)
  if(NOT EXISTS ${needed})
    message(FATAL_ERROR "No ${needed}: run scripts/install-deps")
  endif()
endforeach()

# SQLite, from its amalgamation. Apart from these, SQLite's defaults:
# - SQLITE_THREADSAFE=1 (serialized, the default, as Debian builds it): a
#   connection may be handed between threads without a lock of ours.
# - SQLITE_DQS=0: a double-quoted word is an identifier only, so a misspelt
#   column fails at prepare instead of becoming a string literal.
# - SQLITE_DEFAULT_MEMSTATUS=0: no global counters (and their mutex) on every
#   allocation; nothing here reads them.
# - SQLITE_LIKE_DOESNT_MATCH_BLOBS, as Debian builds it, so that LIKE behaves
#   the same on both systems.
add_library(quorvane_sqlite3 STATIC ${sqlite_sources}/sqlite3.c)
target_include_directories(quorvane_sqlite3 SYSTEM PUBLIC ${sqlite_sources})
target_compile_definitions(quorvane_sqlite3 PRIVATE
  SQLITE_THREADSAFE=1 SQLITE_DQS=0 SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_LIKE_DOESNT_MATCH_BLOBS)
add_library(SQLite::SQLite3 ALIAS quorvane_sqlite3)

# libxlsxwriter with its own minizip, MD5 and temporary-file code (Debian's
# Linux build takes minizip and OpenSSL's MD5 from the system instead), over
# Debian's static zlib for mingw-w64, so that no zlib1.dll is needed.
find_library(QUORVANE_MINGW_ZLIB NAMES libz.a)
find_path(QUORVANE_MINGW_ZLIB_INCLUDE zlib.h)
if(NOT QUORVANE_MINGW_ZLIB OR NOT QUORVANE_MINGW_ZLIB_INCLUDE)
  message(FATAL_ERROR "No static zlib for mingw-w64 (libz-mingw-w64-dev): run scripts/install-deps")
endif()
file(GLOB xlsxwriter_library_sources ${xlsxwriter_sources}/src/*.c)
# These two open files by name; they are compiled through the wrappers below.
list(REMOVE_ITEM xlsxwriter_library_sources ${xlsxwriter_sources}/src/packager.c ${xlsxwriter_sources}/src/utility.c)
add_library(quorvane_xlsxwriter STATIC
  ${xlsxwriter_library_sources}
  ${CMAKE_CURRENT_LIST_DIR}/windows/xlsxwriter_packager.c
  ${CMAKE_CURRENT_LIST_DIR}/windows/xlsxwriter_utility.c
  ${xlsxwriter_sources}/third_party/minizip/ioapi.c
  ${xlsxwriter_sources}/third_party/minizip/iowin32.c
  ${xlsxwriter_sources}/third_party/minizip/zip.c
  ${xlsxwriter_sources}/third_party/tmpfileplus/tmpfileplus.c
  ${xlsxwriter_sources}/third_party/md5/md5.c)
target_include_directories(quorvane_xlsxwriter SYSTEM
  PUBLIC ${xlsxwriter_sources}/include
  PRIVATE ${xlsxwriter_sources}/src ${QUORVANE_MINGW_ZLIB_INCLUDE})
target_compile_definitions(quorvane_xlsxwriter PRIVATE NOCRYPT NOUNCRYPT USE_FILE32API)
target_link_libraries(quorvane_xlsxwriter PUBLIC ${QUORVANE_MINGW_ZLIB})
add_library(Quorvane::xlsxwriter ALIAS quorvane_xlsxwriter)

# libpq as the DLL that PostgreSQL makes of it, with its public headers
# (libpq-fe.h, postgres_ext.h, pg_config_ext.h). The programs, and the tests
# of a library on a server, load it from their own folder: it must be copied
# beside them.
set(QUORVANE_LIBPQ_DLL ${libpq_build}/bin/libpq.dll)
add_library(Quorvane::libpq_headers INTERFACE IMPORTED)
set_target_properties(Quorvane::libpq_headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${libpq_build}/include)
