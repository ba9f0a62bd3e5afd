// Reading pads every frame must not allocate once the pads are known: SDL's allocations are counted
// through its memory hooks while the game-frame pattern of reads runs.

#include "ScriptedPadsTest.h"

namespace {

SDL_malloc_func realMalloc;
SDL_calloc_func realCalloc;
SDL_realloc_func realRealloc;
SDL_free_func realFree;
int allocations = 0;

void* countingMalloc(size_t size) {
    ++allocations;
    return realMalloc(size);
}
void* countingCalloc(size_t count, size_t size) {
    ++allocations;
    return realCalloc(count, size);
}
void* countingRealloc(void* memory, size_t size) {
    ++allocations;
    return realRealloc(memory, size);
}

using SteadyState = ScriptedPadsTest;

TEST_F(SteadyState, ReadingKnownPadsAllocatesNothing) {
    script("0 0 connect +A LT=200 LX=1000\n0 2 connect RY=-5000\n");
    XINPUT_STATE state = {};
    for (DWORD i = 0; i < XUSER_MAX_COUNT; ++i)
        XInputGetState(i, &state);  // takes up the two pads

    SDL_GetMemoryFunctions(&realMalloc, &realCalloc, &realRealloc, &realFree);
    ASSERT_EQ(SDL_SetMemoryFunctions(countingMalloc, countingCalloc, countingRealloc, realFree), 0);
    allocations = 0;
    DWORD connected = 0;
    for (int frame = 0; frame < 100; ++frame) {
        for (DWORD i = 0; i < XUSER_MAX_COUNT; ++i)
            connected += XInputGetState(i, &state) == ERROR_SUCCESS;
    }
    const int counted = allocations;
    SDL_SetMemoryFunctions(realMalloc, realCalloc, realRealloc, realFree);
    EXPECT_EQ(connected, 200u);
    EXPECT_EQ(counted, 0) << "SDL allocations during 400 reads";
}

}  // namespace
