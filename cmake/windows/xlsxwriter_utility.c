/* libxlsxwriter's utilities, compiled so that lxw_fopen() (images and macro
 * files it reads by name) takes its _wfopen() path for UTF-8 names: see
 * xlsxwriter_packager.c for why __MINGW32__ is undefined here. */
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <stdint.h>
#include <stdlib.h>
#include "xlsxwriter.h"
#include "xlsxwriter/common.h"
#include "xlsxwriter/third_party/tmpfileplus.h"
#include <windows.h>

#undef __MINGW32__
#include "utility.c"
