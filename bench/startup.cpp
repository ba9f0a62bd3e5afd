// Start-up: from process start to the first presented frame of the game, beside the bare SDL2 program
// (bench_bare_sdl) that opens the same window and GL context, started alternately in the same run. Each
// child process writes one byte to a pipe once its first frame is presented; the time is taken from
// just before the process is spawned to that byte.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/AppDelegate.h"
#include "app/GameResources.h"
#include "engine/platform/GL.h"
#include "engine/scene/Director.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string programDir() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    std::string dir(path);
    return dir.substr(0, dir.rfind('/'));
}

/// Seconds from spawning `program` with `mode` to its byte on the pipe; negative when it fails.
double timeToFirstFrame(const std::string& program, const char* mode) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const std::string fd = std::to_string(fds[1]);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(mode ? mode : fd.c_str()),
                    const_cast<char*>(fd.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char byte = 0;
    const ssize_t got = spawned == 0 ? read(fds[0], &byte, 1) : -1;
    const auto end = Clock::now();
    close(fds[0]);
    int status = 0;
    if (spawned == 0) waitpid(pid, &status, 0);
    if (got != 1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(end - start).count();
}

/// The game's side, in a child process: the real launch, then one rendered frame.
int runGameChild(int fd) {
    int code = 0;
    {
        AppDelegate app;
        if (!app.launch()) return 1;
        cocos2d::Director::getInstance()->runFrame(1.0f / 60, true);
        glFinish();
        if (write(fd, "!", 1) != 1) code = 1;
    }
    cocos2d::Director::destroyInstance();
    GameResources::shutdown();
    return code;
}

void startup(benchmark::State& state) {
    const std::string self = programDir() + "/bench_startup";
    const std::string bare = programDir() + "/bench_bare_sdl";
    double gameTotal = 0, bareTotal = 0;
    for (auto _ : state) {
        const double b = timeToFirstFrame(bare, nullptr);
        const double g = timeToFirstFrame(self, "--game-child");
        if (b < 0 || g < 0) {
            state.SkipWithError("a child process failed to present its first frame");
            return;
        }
        state.SetIterationTime(g);
        gameTotal += g;
        bareTotal += b;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["game_ms"] = gameTotal / n * 1e3;
    state.counters["bare_sdl_ms"] = bareTotal / n * 1e3;
    state.counters["game_per_bare"] = bareTotal > 0 ? gameTotal / bareTotal : 0;
}

}  // namespace

BENCHMARK(startup)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (argc == 3 && std::strcmp(argv[1], "--game-child") == 0) return runGameChild(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
