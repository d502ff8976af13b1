#include "library_window/memory_arenas.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quorvane::library_window {

void useFewMemoryArenas() {
#ifdef __GLIBC__
  // MALLOC_ARENA_MAX in the environment still wins: it is read before main.
  mallopt(M_ARENA_MAX, 2);
#endif
}

}  // namespace quorvane::library_window
