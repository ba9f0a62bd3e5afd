// Loaded into a program (LD_PRELOAD) by bench_startup: tells the benchmark when the program's first frame
// is on the screen, without any help from the program. The program's first SDL_GL_SwapWindow is passed
// on to SDL, the drawing it presented is waited for (glFinish), one byte is written to the file
// descriptor named by GLIMMERHULL_FIRST_FRAME_FD, and a quit event is queued so that the program then
// closes its window and ends as it does when a player closes it (the GL driver writes its shader cache
// on the way out, as after any real game). Later swaps go straight through.
#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

namespace {

bool g_firstFrameSeen = false;

}  // namespace

extern "C" __attribute__((visibility("default"))) void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    static const Swap sdlSwap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (sdlSwap) sdlSwap(window);
    if (g_firstFrameSeen) return;
    g_firstFrameSeen = true;

    using Finish = void (*)();
    if (auto finish = reinterpret_cast<Finish>(SDL_GL_GetProcAddress("glFinish"))) finish();
    const char* fd = std::getenv("GLIMMERHULL_FIRST_FRAME_FD");
    if (fd) {
        const int descriptor = std::atoi(fd);
        // A byte that cannot be written leaves the benchmark waiting for the end of the process, which it
        // counts as a failed launch.
        if (write(descriptor, "!", 1) == 1) close(descriptor);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}
