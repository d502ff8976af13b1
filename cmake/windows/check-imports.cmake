# cmake -DOBJDUMP=... -DPROGRAMS="a.exe|b.exe" -DWINDOW_PROGRAMS="a.exe" -P check-imports.cmake
# Fails when a program imports a DLL that Windows does not ship: a runtime
# library left dynamic (libstdc++-6.dll, libwinpthread-1.dll) would make the
# package fail to start on a clean Windows. The window programs must import
# exactly what their first window needs: every DLL imported is loaded, with the
# DLLs it imports in turn, before the window can show, so WinHTTP, shell32 and
# ole32 are loaded at their first use instead.
cmake_minimum_required(VERSION 3.25)

set(system_dlls
  advapi32 comctl32 comdlg32 gdi32 kernel32 msvcrt ole32 oleaut32 shell32 shlwapi
  user32 uxtheme version winhttp ws2_32 crypt32 bcrypt dwmapi imm32 winmm)
set(window_program_dlls comctl32 gdi32 kernel32 msvcrt user32)
string(REPLACE "|" ";" programs "${PROGRAMS}")
string(REPLACE "|" ";" window_programs "${WINDOW_PROGRAMS}")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(SEND_ERROR "${OBJDUMP} -p ${program} failed")
    continue()
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "DLL Name: ([^\r\n]+)\\.[dD][lL][lL]" "\\1" name "${line}")
    string(TOLOWER "${name}" name)
    list(APPEND names ${name})
    if(NOT name IN_LIST system_dlls)
      message(SEND_ERROR "${program} imports ${name}.dll, which Windows does not ship")
    endif()
  endforeach()
  message(STATUS "${program}: ${names}")
  if(program IN_LIST window_programs)
    list(SORT names)
    if(NOT names STREQUAL window_program_dlls)
      message(SEND_ERROR "${program} imports ${names}; its first window needs only ${window_program_dlls}")
    endif()
  endif()
endforeach()
