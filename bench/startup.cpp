// Start-up: from process start to the first presented frame of the game a player launches (the
// `glimmerhull` program of this build, as it is, with its sound, settings and record), beside the bare SDL2
// program (bench_bare_sdl) that opens the same window and GL context and clears one frame. The two are
// started alternately in the same run, each with bench_first_frame.so preloaded: it writes one byte to a
// pipe once the program's first swap is presented and then asks the program to quit. The time is taken
// from just before the process is spawned to that byte.
//
// Both programs start as on a player's first launch of a fresh install: settings and records in an empty
// folder of their own (no pads, so the game shows its hint to connect some). Two cases of the GL driver's
// shader cache:
//   warm: one cache folder kept over the launches and filled by one untimed launch of each program first,
//         as at every start after the first (the figure of the target);
//   cold: an empty cache folder for every launch, as at the very first start (or with the cache off): the
//         driver compiles every shader and every state variant the first frame draws.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

std::string programDir() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    std::string dir(path);
    return dir.substr(0, dir.rfind('/'));
}

/// A folder of this run's own under the system's temporary folder, removed with the object.
struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "glimmerhull-startup-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

/// The environment of a launch: this process's, with the settings, records and shader cache in
/// `scratch`, the first-frame library preloaded and its pipe named.
std::vector<std::string> launchEnvironment(const fs::path& scratch, const fs::path& shaderCache, int fd) {
    static const char* const replaced[] = {"XDG_DATA_HOME=",
                                           "XDG_CONFIG_HOME=",
                                           "MESA_SHADER_CACHE_DIR=",
                                           "MESA_SHADER_CACHE_DISABLE=",
                                           "MESA_GLSL_CACHE_DISABLE=",
                                           "LD_PRELOAD=",
                                           "GLIMMERHULL_FIRST_FRAME_FD="};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        bool keep = true;
        for (const char* name : replaced)
            if (std::strncmp(*e, name, std::strlen(name)) == 0) keep = false;
        if (keep) env.emplace_back(*e);
    }
    env.push_back("XDG_DATA_HOME=" + (scratch / "data").string());
    env.push_back("XDG_CONFIG_HOME=" + (scratch / "config").string());
    env.push_back("MESA_SHADER_CACHE_DIR=" + shaderCache.string());
    env.push_back("LD_PRELOAD=" + programDir() + "/bench_first_frame.so");
    env.push_back("GLIMMERHULL_FIRST_FRAME_FD=" + std::to_string(fd));
    return env;
}

/// Seconds from spawning `program` to its first presented frame; negative when it fails to show one or
/// does not then end well.
double timeToFirstFrame(const std::string& program, const fs::path& scratch, const fs::path& shaderCache) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::vector<std::string> env = launchEnvironment(scratch, shaderCache, fds[1]);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // The game's own lines (none are expected) stay out of the benchmark's table.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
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

void startup(benchmark::State& state, bool warmCache) {
    const std::string game = programDir() + "/glimmerhull";
    const std::string bare = programDir() + "/bench_bare_sdl";
    const ScratchFolder scratch;
    if (scratch.path.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path cache = scratch.path / "shader-cache";
    // The launch every warm start follows: it fills the cache (and is not counted).
    if (warmCache && (timeToFirstFrame(bare, scratch.path, cache) < 0 ||
                      timeToFirstFrame(game, scratch.path, cache) < 0)) {
        state.SkipWithError("a program failed to present its first frame");
        return;
    }
    double gameTotal = 0, bareTotal = 0;
    for (auto _ : state) {
        std::error_code ignored;
        if (!warmCache) fs::remove_all(cache, ignored);
        const double b = timeToFirstFrame(bare, scratch.path, cache);
        if (!warmCache) fs::remove_all(cache, ignored);
        const double g = timeToFirstFrame(game, scratch.path, cache);
        if (b < 0 || g < 0) {
            state.SkipWithError("a program failed to present its first frame");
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

void startupWarm(benchmark::State& state) {
    startup(state, true);
}

void startupCold(benchmark::State& state) {
    startup(state, false);
}

}  // namespace

BENCHMARK(startupWarm)->Name("startup_warm")->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(startupCold)->Name("startup_cold")->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
