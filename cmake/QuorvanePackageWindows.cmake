# The Windows package, made by every Windows build (scripts/build windows):
# build/windows/quorvane-windows-x64.zip holds one folder with the programs,
# about.html and a read-me for Windows (UTF-8 with a byte-order mark, CR LF).
#
# The Win32 front end (the executable target quorvane in win32/, quorvane.exe),
# the batch companion (quorvane-batch), the keyword library's program
# (quorvane-library) and its window (quorvane-library-gui) join the package
# when their targets exist.

set(package_name quorvane-windows-x64)
set(package_root ${CMAKE_BINARY_DIR}/package)
set(package_dir ${package_root}/${package_name})
set(package_zip ${CMAKE_BINARY_DIR}/${package_name}.zip)

set(package_targets quorvane-demo-service)
if(TARGET quorvane)
  list(PREPEND package_targets quorvane)
endif()
# The lines of the programs that may be missing; CR LF written out, since
# configure_file's NEWLINE_STYLE ends the template's lines, not the lines
# within a substituted value.
set(QUORVANE_BATCH_README "")
if(TARGET quorvane-batch)
  list(APPEND package_targets quorvane-batch)
  set(QUORVANE_BATCH_README
      "  quorvane-batch.exe           the command-line companion for mining keywords in bulk\r\n")
endif()

set(QUORVANE_LIBRARY_README "")
set(package_notices "")
if(TARGET quorvane-library)
  list(APPEND package_targets quorvane-library)
  set(QUORVANE_LIBRARY_README
      "  quorvane-library.exe         the keyword library: export, import, history,\r\n"
      "                               stats, roots, groups and report of a library file\r\n"
      "  stop_roots.txt               the default stop roots of roots, groups and report\r\n"
      "                               (built in): copy it, edit it and pass the copy\r\n"
      "                               with --stop-roots FILE\r\n"
      "  LICENSE-libxlsxwriter.txt    the licence of libxlsxwriter, the library\r\n"
      "                               quorvane-library.exe writes workbooks with\r\n")
  string(JOIN "" QUORVANE_LIBRARY_README ${QUORVANE_LIBRARY_README})
  # libxlsxwriter's licence asks for its notice (and those of the code it
  # bundles) to come with the program; SQLite is in the public domain.
  set(xlsxwriter_notice ${package_root}/LICENSE-libxlsxwriter.txt)
  file(READ ${QUORVANE_THIRD_PARTY_SOURCES}/libxlsxwriter/License.txt notice)
  string(REPLACE "\r\n" "\n" notice "${notice}")
  string(REPLACE "\n" "\r\n" notice "${notice}")
  file(WRITE ${CMAKE_BINARY_DIR}/LICENSE-libxlsxwriter.txt "${notice}")
  configure_file(${CMAKE_BINARY_DIR}/LICENSE-libxlsxwriter.txt ${xlsxwriter_notice} COPYONLY)
  list(APPEND package_notices ${xlsxwriter_notice})
  # The default stop roots are compiled in; the file beside the program is
  # the editable copy users start their own list from (CR LF for Notepad).
  set(stop_roots_copy ${package_root}/stop_roots.txt)
  file(READ ${PROJECT_SOURCE_DIR}/library/roots/data/stop_roots.txt stop_roots)
  string(REPLACE "\r\n" "\n" stop_roots "${stop_roots}")
  string(REPLACE "\n" "\r\n" stop_roots "${stop_roots}")
  file(WRITE ${CMAKE_BINARY_DIR}/stop_roots.txt "${stop_roots}")
  configure_file(${CMAKE_BINARY_DIR}/stop_roots.txt ${stop_roots_copy} COPYONLY)
  list(APPEND package_notices ${stop_roots_copy})
endif()

# The programs that open keyword libraries load libpq.dll from their own
# folder when a library on a PostgreSQL server is opened; they do not import
# it, so they start without it (library/libpq_library.h). PostgreSQL's licence
# asks for its notice to come with the library.
set(package_libraries "")
set(QUORVANE_LIBPQ_README "")
if(TARGET quorvane-batch OR TARGET quorvane-library OR TARGET quorvane-library-gui)
  list(APPEND package_libraries ${QUORVANE_LIBPQ_DLL})
  set(libpq_notice ${package_root}/LICENSE-libpq.txt)
  file(READ ${QUORVANE_THIRD_PARTY_SOURCES}/libpq/copyright notice)
  string(REPLACE "\r\n" "\n" notice "${notice}")
  string(REPLACE "\n" "\r\n" notice "${notice}")
  file(WRITE ${CMAKE_BINARY_DIR}/LICENSE-libpq.txt "${notice}")
  configure_file(${CMAKE_BINARY_DIR}/LICENSE-libpq.txt ${libpq_notice} COPYONLY)
  list(APPEND package_notices ${libpq_notice})
  set(QUORVANE_LIBPQ_README
      "  libpq.dll                    PostgreSQL's client library, for a keyword library\r\n"
      "                               on a PostgreSQL server\r\n"
      "  LICENSE-libpq.txt            the licence of PostgreSQL, whose libpq.dll this is\r\n")
  string(JOIN "" QUORVANE_LIBPQ_README ${QUORVANE_LIBPQ_README})
endif()

set(QUORVANE_LIBRARY_GUI_README "")
if(TARGET quorvane-library-gui)
  list(APPEND package_targets quorvane-library-gui)
  set(QUORVANE_LIBRARY_GUI_README
      "  quorvane-library-gui.exe     the keyword library in a window: open a library\r\n"
      "                               (or drop one on it), filter, mine, hide keywords\r\n"
      "                               with negative words, export and report\r\n")
  string(JOIN "" QUORVANE_LIBRARY_GUI_README ${QUORVANE_LIBRARY_GUI_README})
endif()

set(package_readme ${package_root}/README.txt)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/README.txt.in ${package_readme} @ONLY NEWLINE_STYLE CRLF)

set(package_files ${package_readme} ${QUORVANE_ABOUT_PAGE} ${package_notices} ${package_libraries})
foreach(target IN LISTS package_targets)
  list(APPEND package_files $<TARGET_FILE:${target}>)
endforeach()

add_custom_command(
  OUTPUT ${package_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${package_dir} ${package_zip}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${package_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${package_files} ${package_dir}
  # One fixed date for every entry: the same programs make the same zip.
  COMMAND ${CMAKE_COMMAND} -E chdir ${package_root}
          ${CMAKE_COMMAND} -E tar cf ${package_zip} --format=zip --mtime=2026-01-01 ${package_name}
  DEPENDS ${package_targets} ${package_readme} ${QUORVANE_ABOUT_PAGE} ${package_notices} ${package_libraries}
  COMMENT "Packing ${package_name}.zip"
  VERBATIM)
add_custom_target(package_windows ALL DEPENDS ${package_zip})

# The programs of the package import only DLLs that Windows ships, and the
# window programs no more than their first window needs.
if(QUORVANE_BUILD_TESTS)
  find_program(QUORVANE_MINGW_OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
  set(package_programs "")
  foreach(target IN LISTS package_targets)
    list(APPEND package_programs $<TARGET_FILE:${target}>)
  endforeach()
  # Joined with '|': a list would be split into arguments on its way to ctest.
  string(JOIN "|" package_programs ${package_programs})
  set(window_programs $<TARGET_FILE:quorvane>)
  if(TARGET quorvane-library-gui)
    list(APPEND window_programs $<TARGET_FILE:quorvane-library-gui>)
  endif()
  string(JOIN "|" window_programs ${window_programs})
  add_test(NAME windows_imports
           COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${QUORVANE_MINGW_OBJDUMP} -DPROGRAMS=${package_programs}
                   -DWINDOW_PROGRAMS=${window_programs} -P ${CMAKE_CURRENT_LIST_DIR}/windows/check-imports.cmake)
endif()

# The installer, build/windows/quorvane-setup-<version>-x64.exe, made with
# NSIS (Debian's nsis) from packaging/windows/quorvane-setup.nsi: the zip's
# files, installed per user, with Start-menu entries, an uninstall entry and
# the folder on the user's Path. The list of files it installs and removes is
# generated from the package's, so the two always carry the same programs.
find_program(QUORVANE_MAKENSIS makensis)
if(NOT QUORVANE_MAKENSIS)
  message(FATAL_ERROR "makensis not found: scripts/install-deps installs Debian's nsis")
endif()

set(installer_files_nsh ${CMAKE_BINARY_DIR}/installer/files.nsh)
set(installer_names "")
set(installer_programs "")
foreach(target IN LISTS package_targets)
  list(APPEND installer_names $<TARGET_FILE_NAME:${target}>)
  list(APPEND installer_programs $<TARGET_FILE_NAME:${target}>)
endforeach()
foreach(file IN LISTS package_readme QUORVANE_ABOUT_PAGE package_notices package_libraries)
  get_filename_component(name ${file} NAME)
  list(APPEND installer_names ${name})
endforeach()
set(install_lines "")
set(delete_lines "")
set(each_installed_lines "")
foreach(name IN LISTS installer_names)
  string(APPEND install_lines "  File \"${package_dir}/${name}\"\n")
  string(APPEND delete_lines "  Delete \"$INSTDIR\\${name}\"\n")
  string(APPEND each_installed_lines "  !insertmacro \${MACRO} \"${name}\"\n")
endforeach()
set(each_program_lines "")
foreach(name IN LISTS installer_programs)
  string(APPEND each_program_lines "  !insertmacro \${MACRO} \"${name}\"\n")
endforeach()
file(GENERATE OUTPUT ${installer_files_nsh} CONTENT
"; Generated by cmake/QuorvanePackageWindows.cmake from the package's files.
!macro QuorvaneInstallFiles
${install_lines}!macroend
!macro QuorvaneDeleteFiles
${delete_lines}!macroend
!macro QuorvaneForEachInstalled MACRO
${each_installed_lines}!macroend
!macro QuorvaneForEachProgram MACRO
${each_program_lines}!macroend
")

# quorvane_windows_installer(OUTPUT VERSION [FAST]): the installer of the
# package's files, calling itself VERSION (the tests make one with an older
# number). FAST packs with zlib instead of solid LZMA: a larger file made in
# a fraction of the time, for an installer that only tests install.
function(quorvane_windows_installer output version)
  cmake_parse_arguments(ARG "FAST" "" "" ${ARGN})
  set(compressor "")
  if(ARG_FAST)
    set(compressor -DCOMPRESSOR=zlib)
  endif()
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" version_parts "${version}")
  if(NOT version_parts)
    message(FATAL_ERROR "installer version ${version} is not MAJOR.MINOR.PATCH")
  endif()
  set(werror "")
  if(QUORVANE_WERROR)
    set(werror -WX)
  endif()
  set(nsi ${PROJECT_SOURCE_DIR}/packaging/windows/quorvane-setup.nsi)
  set(marker ${PROJECT_SOURCE_DIR}/packaging/windows/installed.txt)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${QUORVANE_MAKENSIS} -V2 ${werror} ${compressor} -DVERSION=${version} -DVERSION_QUAD=${version}.0
            -DOUTFILE=${output} -DICON=${PROJECT_SOURCE_DIR}/win32/quorvane.ico -DMARKER=${marker}
            -DFILES_NSH=${installer_files_nsh} ${nsi}
    DEPENDS ${package_zip} ${nsi} ${marker} ${installer_files_nsh} ${PROJECT_SOURCE_DIR}/win32/quorvane.ico
    COMMENT "Making ${output}"
    VERBATIM)
endfunction()

set(QUORVANE_INSTALLER ${CMAKE_BINARY_DIR}/quorvane-setup-${PROJECT_VERSION}-x64.exe)
quorvane_windows_installer(${QUORVANE_INSTALLER} ${PROJECT_VERSION})
add_custom_target(installer_windows ALL DEPENDS ${QUORVANE_INSTALLER})

# The installer's own test under Wine (tests/installer/check-installer), with
# an installer of the same files that calls itself older, to upgrade from.
if(QUORVANE_BUILD_TESTS)
  set(older_installer ${CMAKE_BINARY_DIR}/installer/quorvane-setup-0.0.1-x64.exe)
  quorvane_windows_installer(${older_installer} 0.0.1 FAST)
  add_custom_target(installer_windows_older ALL DEPENDS ${older_installer})
  add_test(NAME windows_installer
           COMMAND ${PROJECT_SOURCE_DIR}/tests/installer/check-installer ${CMAKE_BINARY_DIR}
                   ${QUORVANE_INSTALLER} ${older_installer} ${package_zip})
  # Its window shares the X display with the window tests' windows.
  set_tests_properties(windows_installer PROPERTIES RESOURCE_LOCK wine_desktop TIMEOUT 300)
endif()
