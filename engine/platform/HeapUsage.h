#pragma once

#include <cstddef>

namespace cocos2d {

/// How much of the C heap the process holds, for soak runs and benchmarks that watch memory over time.
///
/// Scope: bytes handed out by malloc and not freed yet, as the C library counts them (small blocks and
/// large mapped ones alike); the allocator's own free lists and the GL driver's mappings are not included.
/// Where the C library keeps no such count (or a sanitizer replaces the allocator) the figure is 0.
namespace HeapUsage {

/// Bytes in use now; 0 when unknown.
size_t bytesInUse();

}  // namespace HeapUsage

}  // namespace cocos2d
