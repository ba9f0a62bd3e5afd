/*
 * Adds glibc's malloc bytes in use to those in its mapped blocks; without mallinfo2 (before glibc
 * 2.33) gives 0.
 */
#include "engine/platform/HeapUsage.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace cocos2d {
namespace HeapUsage {

size_t bytesInUse() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#else
    return 0;
#endif
}

}  // namespace HeapUsage
}  // namespace cocos2d
