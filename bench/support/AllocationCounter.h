#pragma once

// Counts the program's heap calls: every benchmark program replaces the global operator new and the C
// allocator's entry points (malloc, calloc, realloc, memalign, aligned_alloc, posix_memalign) with
// versions that count each call before handing it to the C library's allocator. Frees are not counted.
//
// While this thread records, each of its heap calls also keeps its call stack, so that a benchmark can
// tell whose call it was: the first frame outside the C and C++ runtime libraries decides, as ours (the
// program itself, but for Box2D's functions built into it), the GL driver's (Mesa, LLVM, libepoxy), or
// another library's (SDL, Box2D, fonts).

#include <cstdint>
#include <string>
#include <vector>

namespace AllocationCounter {

/// Heap calls on any thread since the program started.
uint64_t allocations();

/// Starts keeping the call stacks of this thread's heap calls, forgetting what was kept before.
void startRecording();
/// Marks the start of the next frame among the calls recorded.
void nextFrame();
/// Stops keeping call stacks.
void stopRecording();

/// Whose heap calls were recorded in one frame.
struct Origins {
    uint64_t ours = 0;
    /// Ours, made by the physics renderer's temporary vertex arrays, which its rules ask for.
    uint64_t physicsRendererArrays = 0;
    uint64_t glDriver = 0;
    uint64_t otherLibraries = 0;
    /// Calls whose stack did not fit the record buffer.
    uint64_t unrecorded = 0;
};

/// The calls recorded, frame by frame (one entry per nextFrame() plus one); not to be called while
/// recording. `ourCallers`, when given, receives "count function" lines for our calls other than the
/// physics renderer's, most frequent first.
std::vector<Origins> recordedFrames(std::vector<std::string>* ourCallers = nullptr);

}  // namespace AllocationCounter
