#pragma once

// How the library window's process keeps its memory. A million keywords are
// cut into groups, sorted and filtered again and again on threads of the
// core's own; with the C library's usual arenas (up to eight a core) each
// thread's frees stay in an arena of its own, and the window's resident
// memory grows by tens of MiB with every count. Two arenas hold it down;
// the window's threads seldom allocate at the same moment, so they lose
// nothing by sharing. Called first in main(), before any thread starts.
// Does nothing where the C library is not glibc.

namespace quorvane::library_window {

void useFewMemoryArenas();

}  // namespace quorvane::library_window
