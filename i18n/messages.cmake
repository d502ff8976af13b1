# The messages of the programs, as xgettext finds them in the sources, and
# the translations' state. Run in CMake's script mode:
#
#   -D ACTION=check   fails, naming them, when a message of the sources has no
#                     translation (or only a fuzzy one) in po/zh_CN.po
#   -D ACTION=update  brings po/zh_CN.po up to the sources for a translator:
#                     new messages added untranslated, gone ones made obsolete
#
# with -D SOURCES_FILE=<a file listing the sources, one a line>
#      -D PO=po/zh_CN.po -D WORK_DIR=<a folder of the build>
#      -D XGETTEXT=... -D MSGMERGE=... -D MSGATTRIB=...

file(STRINGS ${SOURCES_FILE} sources)
file(MAKE_DIRECTORY ${WORK_DIR})
set(pot ${WORK_DIR}/quorvane.pot)
execute_process(
  COMMAND ${XGETTEXT} --language=C++ --from-code=UTF-8 --no-wrap --sort-by-file
          --keyword=_ --keyword=_f:1 --keyword=_n:1,2 --keyword=N_
          --flag=_:1:no-c-format --flag=N_:1:no-c-format --flag=_f:1:no-c-format --flag=_n:1:no-c-format --flag=_n:2:no-c-format
          --add-comments=TRANSLATORS: --force-po --package-name=Quorvane --output=${pot} ${sources}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "xgettext failed")
endif()

if(ACTION STREQUAL "update")
  execute_process(COMMAND ${MSGMERGE} --quiet --update --backup=none --no-wrap --no-fuzzy-matching ${PO} ${pot}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "msgmerge failed")
  endif()
  return()
endif()

set(merged ${WORK_DIR}/merged.po)
execute_process(COMMAND ${MSGMERGE} --quiet --force-po --no-wrap --no-fuzzy-matching --output-file=${merged} ${PO} ${pot}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "msgmerge failed")
endif()
foreach(kind untranslated only-fuzzy)
  execute_process(COMMAND ${MSGATTRIB} --${kind} --no-obsolete --no-wrap ${merged}
                  OUTPUT_VARIABLE missing RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "msgattrib failed")
  endif()
  string(REGEX MATCHALL "\nmsgid \"[^\n]+" entries "${missing}")
  # The header's empty message comes along with any missing one.
  list(FILTER entries EXCLUDE REGEX "msgid \"\"$")
  if(entries)
    string(REPLACE ";" "\n" entries "${entries}")
    message(FATAL_ERROR "messages with no Chinese translation (${kind}) in ${PO}:${entries}\n"
                        "Run `cmake --build <build> --target update-po`, translate them, and build again.")
  endif()
endforeach()
message(STATUS "every message of the sources has a translation in ${PO}")
