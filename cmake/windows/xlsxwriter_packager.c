/* libxlsxwriter's packager, which writes the workbook file, compiled so that
 * it opens the file by its UTF-8 name.
 *
 * It takes the wide-character Win32 path (the name turned into UTF-16, then
 * CreateFileW) only when __MINGW32__ is not defined; under MinGW it calls
 * fopen(), which reads the name in the ANSI code page, so 关键词.xlsx would be
 * created under a garbled name or not at all. Its own headers and the
 * system's come first, as packager.c includes them; with __MINGW32__ then
 * undefined, only its own code changes path. */
#include <zlib.h>
#include "xlsxwriter/xmlwriter.h"
#include "xlsxwriter/packager.h"
#include "xlsxwriter/hash_table.h"
#include "xlsxwriter/utility.h"
/* queue.h's SLIST_ENTRY macro clashes with the type of that name in windows.h. */
#undef SLIST_ENTRY
#include <windows.h>

#undef __MINGW32__
#include "packager.c"
