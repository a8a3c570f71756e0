// Launch to first presented frame: starts tessera-player on the sample bundle for one
// frame (headless) and waits for it to exit. The time covers process start, the GL
// surface, loading the bundle's textures, drawing and presenting the first frame.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>

extern char** environ;

namespace {

// The player and bundle beside this benchmark's build: <build>/benchmarks/bench_launch
// -> <build>/app/tessera-player.
std::string buildDirectory() {
    char path[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return std::string();
    std::string exe(path, size_t(n));
    exe = exe.substr(0, exe.find_last_of('/'));  // benchmarks/
    return exe.substr(0, exe.find_last_of('/'));
}

void BM_LaunchToFirstFrame(benchmark::State& state) {
    const std::string player = buildDirectory() + "/app/tessera-player";
    if (access(player.c_str(), X_OK) != 0) {
        state.SkipWithError("tessera-player is not built");
        return;
    }
    char frames[] = "--frames";
    char one[] = "1";
    std::string playerPath = player;
    char* argv[] = {&playerPath[0], frames, one, nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, player.c_str(), nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start tessera-player");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("tessera-player failed");
            return;
        }
    }
}
BENCHMARK(BM_LaunchToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
