# Where `cmake --install` (and the Debian package, cmake/QuorvanePackageDebian.cmake)
# puts Quorvane on Linux:
#   bin/                      the programs
#   share/quorvane/           what they read: about.html, stop_roots.txt
#   share/applications/       a desktop entry per window program
#   share/icons/hicolor/      the icon, at several sizes and as SVG
#   share/metainfo/           the AppStream description
#   share/man/man1/           manual pages made from --help (the target man_pages)
#   share/doc/quorvane/       copyright and changelog
# The window finds about.html through the layout, as ../share/quorvane from
# its own folder (os/program_places.h), so the tree works under any
# prefix.

include(GNUInstallDirs)

# Directories 0755 whatever the umask of the one who builds.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(QUORVANE_RELEASE_DATE 2026-12-13)
set(QUORVANE_RELEASE_DATE_RFC2822 "Sun, 13 Dec 2026 00:00:00 +0000")
set(QUORVANE_RELEASE_EPOCH 1797120000)
set(QUORVANE_RELEASE_MONTH "December 2026")
set(QUORVANE_SCREENSHOT_URL https://quorvane.example/screenshots/query.png CACHE STRING
    "Where the AppStream description says the window's screenshot is")

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${CMAKE_BINARY_DIR}/packaging)

# The programs, and what the NAME line of each one's manual page says.
set(installed_programs "")
set(man_programs "")
macro(quorvane_install_program target description)
  if(TARGET ${target})
    list(APPEND installed_programs ${target})
    if(NOT "${description}" STREQUAL "")
      list(APPEND man_programs ${target})
      set(man_name_${target} "${description}")
    endif()
  endif()
endmacro()
quorvane_install_program(quorvane "keyword research in one window")
quorvane_install_program(quorvane-batch "mine long-tail keywords in bulk into a CSV file or a keyword library")
quorvane_install_program(quorvane-library "export, import, group and report on a keyword library")
quorvane_install_program(quorvane-demo-service "a keyword service on this computer with made-up answers")
# The library window's page is written by hand (packaging/): help2man runs a
# program to read its help, and this one would open its window instead.
quorvane_install_program(quorvane-library-gui "")
install(TARGETS ${installed_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${QUORVANE_ABOUT_PAGE} ${PROJECT_SOURCE_DIR}/library/roots/data/stop_roots.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvane)

if(TARGET quorvane)
  install(FILES ${packaging}/net.quorvane.Quorvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${packaging}/net.quorvane.Quorvane.metainfo.xml.in ${generated}/net.quorvane.Quorvane.metainfo.xml @ONLY)
  install(FILES ${generated}/net.quorvane.Quorvane.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
if(TARGET quorvane-library-gui)
  install(FILES ${packaging}/net.quorvane.QuorvaneLibrary.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${packaging}/icons/${size}x${size}/quorvane.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${packaging}/icons/quorvane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Compressed as Debian wants them: gzip -9 without a name or time stamp, so
# the same sources make the same bytes.
find_program(QUORVANE_GZIP gzip REQUIRED)
configure_file(${packaging}/changelog.in ${generated}/changelog @ONLY)
add_custom_command(
  OUTPUT ${generated}/changelog.gz
  COMMAND ${QUORVANE_GZIP} -9nkf ${generated}/changelog
  DEPENDS ${generated}/changelog ${packaging}/changelog.in
  VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${generated}/changelog.gz)
install(FILES ${packaging}/copyright ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvane)

# Manual pages from each program's --help and --version, with help2man, and
# the --help of each subcommand; made by `scripts/build package` (a build
# without help2man still builds).
find_program(QUORVANE_HELP2MAN help2man)
set(man_pages "")
foreach(target IN LISTS man_programs)
  set(page ${generated}/man/${target}.1)
  set(see_also ${man_programs})
  if(TARGET quorvane-library-gui)
    list(APPEND see_also quorvane-library-gui)
  endif()
  list(REMOVE_ITEM see_also ${target})
  string(REPLACE ";" "\\;" see_also "${see_also}")
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}/man
    # The pages are English: the programs speak the builder's language else.
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8
            ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOUTPUT=${page}.commands
            -DSEE_ALSO=${see_also}
            -P ${CMAKE_CURRENT_LIST_DIR}/man-commands.cmake
    # The date on the page is the release's, not the build's.
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${QUORVANE_RELEASE_EPOCH} LC_ALL=C.UTF-8
            ${QUORVANE_HELP2MAN} --no-info --no-discard-stderr --section=1 --name=${man_name_${target}}
            --include=${page}.commands --output=${page} $<TARGET_FILE:${target}>
    COMMAND ${QUORVANE_GZIP} -9nf ${page}
    DEPENDS ${target} ${CMAKE_CURRENT_LIST_DIR}/man-commands.cmake
    COMMENT "Writing the manual page of ${target}"
    VERBATIM)
  list(APPEND man_pages ${page}.gz)
endforeach()
if(TARGET quorvane-library-gui)
  set(page ${generated}/man/quorvane-library-gui.1)
  configure_file(${packaging}/quorvane-library-gui.1.in ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz COMMAND ${QUORVANE_GZIP} -9nkf ${page} DEPENDS ${page} VERBATIM)
  list(APPEND man_pages ${page}.gz)
endif()
if(QUORVANE_HELP2MAN)
  add_custom_target(man_pages DEPENDS ${man_pages})
else()
  add_custom_target(man_pages COMMAND ${CMAKE_COMMAND} -E echo "help2man is missing: run scripts/install-deps"
                    COMMAND ${CMAKE_COMMAND} -E false)
endif()
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 OPTIONAL)

# Everything the install rules take, built; the package needs no more.
add_custom_target(package_contents DEPENDS ${installed_programs} man_pages package_docs)
