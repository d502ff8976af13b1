#pragma once

// Resource ids, shared by quorvane.rc and the code that loads them.

#define IDI_QUORVANE 1
