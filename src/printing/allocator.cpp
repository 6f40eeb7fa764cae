#include "allocator.h"

#include <cstdlib> // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kelvaro {

void keepPageBuffersForReuse()
{
#if defined(__GLIBC__)
    // The writer's buffers come from the heap (32 MB is the most glibc takes here), and the
    // heap is not given back while less than a few of them lie free at its top.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
#endif
}

} // namespace kelvaro
