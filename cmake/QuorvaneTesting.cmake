if(WIN32)
  # Built from Debian's googletest sources with the cross compiler; nothing is
  # fetched. EXCLUDE_FROM_ALL keeps its install rules and unused parts out.
  set(QUORVANE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
  if(NOT EXISTS ${QUORVANE_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${QUORVANE_GOOGLETEST_SOURCE}: run scripts/install-deps")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${QUORVANE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()

# quorvane_add_test(name SOURCES ... LIBS ... [GUI] [TIMEOUT seconds] [RUN_WITH command ...])
# One GoogleTest program registered as one ctest test; RUN_WITH names a
# program that runs it, given its command line (one that starts a server for
# it, say), when not empty. GUI tests run on the
# offscreen platform with a private runtime directory; every test runs with the
# proxy variables cleared so that loopback requests never go through a proxy.
# In the Windows build ctest starts each program under wine64 through the
# cross-compiling emulator (cmake/wine-run); a Wine start costs about a
# second, hence one program per unit rather than one per case.
function(quorvane_add_test name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS;RUN_WITH" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  quorvane_warnings(${name})
  # GUI tests bring a main() of their own that creates the QApplication.
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  endif()
  if(ARG_RUN_WITH)
    # The emulator is added only before a target's name, so here by hand.
    add_test(NAME ${name} COMMAND ${ARG_RUN_WITH} ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set(env "http_proxy=" "HTTP_PROXY=" "https_proxy=" "HTTPS_PROXY=" "all_proxy=" "ALL_PROXY="
          "no_proxy=*")
  # The programs speak the user's language: the tests pin it, and those of
  # the Chinese messages choose it themselves.
  if(NOT WIN32)
    list(APPEND env "LANGUAGE=" "LC_ALL=" "LC_MESSAGES=" "LANG=C.UTF-8")
  endif()
  if(ARG_GUI AND NOT WIN32)
    list(APPEND env "QT_QPA_PLATFORM=offscreen" "XDG_RUNTIME_DIR=${CMAKE_CURRENT_BINARY_DIR}/xdg-runtime")
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/xdg-runtime)
    file(CHMOD ${CMAKE_CURRENT_BINARY_DIR}/xdg-runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${ARG_TIMEOUT})
endfunction()
