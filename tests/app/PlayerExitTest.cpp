// The real player, run on a game whose texture loads are still pending when the run ends:
// by its frames, by SIGINT or SIGTERM, or by the game's own end. The director ends before
// the program does: the scene hears its last events, no load calls back after them, and the
// loading thread is stopped, not left decoding while the program's statics go.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "tessera/platform/TSImage.h"

using namespace tessera;

namespace {

constexpr int kDeadlineSeconds = 120;

// A noisy picture that takes the loading thread a while to decode.
bool writeSlowPicture(const std::string& path) {
    constexpr int kSide = 1024;
    std::vector<unsigned char> pixels(size_t(kSide) * kSide * 4);
    std::mt19937 noise(7);
    for (unsigned char& byte : pixels) byte = static_cast<unsigned char>(noise());
    Image* image = new Image();
    const bool ok = image->initWithRawData(pixels.data(), ssize_t(pixels.size()), kSide, kSide, 8, false) &&
                    image->saveToFile(path, false);
    image->release();
    return ok;
}

// The game: its scene prints every event; from the first tick it asks for many loads of the
// slow picture, each printing when it calls back. `atTick3` runs at the third tick.
std::string entryScript(const std::string& atTick3) {
    return "local director = ts.Director:getInstance()\n"
           "local scene = ts.Scene:create()\n"
           "scene:registerScriptHandler(function(event) release_print('scene ' .. event) end)\n"
           "director:runWithScene(scene)\n"
           "local ticks = 0\n"
           "director:getScheduler():scheduleScriptFunc(function()\n"
           "    ticks = ticks + 1\n"
           "    release_print('tick ' .. ticks)\n"
           "    if ticks == 1 then\n"
           "        for _ = 1, 40 do\n"
           "            director:getTextureCache():addImageAsync('slow.png', function(texture)\n"
           "                release_print('loaded ' .. tostring(texture ~= nil))\n"
           "            end)\n"
           "        end\n"
           "    end\n"
           "    if ticks == 3 then " + atTick3 + " end\n"
           "end, 0, false)\n";
}

struct PlayerRun {
    int status = -1;      // the exit status, or -signal when a signal ended it
    std::vector<std::string> lines;
};

// Runs the player with `args`; once a line equal to `signalAfter` is printed, sends `sig`.
PlayerRun runPlayer(const std::vector<std::string>& args, const std::string& signalAfter = "", int sig = 0) {
    PlayerRun run;
    int fds[2];
    if (pipe(fds) != 0) return run;
    // Made before the fork: the child of a process with threads may not allocate.
    std::vector<char*> argv;
    std::string player = TESSERA_PLAYER;
    argv.push_back(player.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Under the sanitizers the player is checked for faults, not for leaks: unlike the test
    // programs it does not keep the GL driver mapped, so the driver's own allocations would
    // be reported from an unknown module.
    std::vector<std::string> settings;
    std::string asanOptions = "ASAN_OPTIONS=detect_leaks=0";
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "ASAN_OPTIONS=", 13) == 0) {
            asanOptions = std::string(*entry) + ":detect_leaks=0";
        } else {
            settings.emplace_back(*entry);
        }
    }
    settings.push_back(asanOptions);
    std::vector<char*> envp;
    for (std::string& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kDeadlineSeconds);
    std::string pending;
    bool signalled = signalAfter.empty();
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            ADD_FAILURE() << "the player did not end within " << kDeadlineSeconds << " s";
            break;
        }
        pollfd reader{fds[0], POLLIN, 0};
        if (poll(&reader, 1, int(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        pending.append(buffer, size_t(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            run.lines.push_back(pending.substr(0, end));
            if (!signalled && run.lines.back() == signalAfter) {
                kill(pid, sig);
                signalled = true;
            }
        }
    }
    if (!pending.empty()) run.lines.push_back(pending);
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid) run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return run;
}

// The index of the first line equal to `text` at or after `from` (from the start when `from`
// is -1, a line not found), or -1.
int find(const PlayerRun& run, const std::string& text, int from = 0) {
    for (int i = from < 0 ? 0 : from; i < int(run.lines.size()); ++i) {
        if (run.lines[i] == text) return i;
    }
    return -1;
}

std::string tail(const PlayerRun& run) {
    std::string text;
    const size_t first = run.lines.size() > 40 ? run.lines.size() - 40 : 0;
    for (size_t i = first; i < run.lines.size(); ++i) text += "  | " + run.lines[i] + "\n";
    return text;
}

TEST(PlayerExitTest, EveryEndOfARunEndsTheDirectorWithItsLoadsPending) {
    const struct Case {
        const char* what;
        std::string atTick3;        // the game's code at its third tick
        std::vector<std::string> args;
        int signal;                 // sent once the third tick is printed; 0: none
        int status;
        const char* lastLine;       // the run's last line; null: any
    } cases[] = {
        {"the run's frames", "", {"--frames", "5"}, 0, 0, nullptr},
        {"SIGINT", "", {}, SIGINT, 0, nullptr},
        {"SIGTERM", "", {}, SIGTERM, 0, nullptr},
        {"the game's own end", "director['end'](director)", {"--frames", "100000000"}, 0, 0, nullptr},
        // The scene's last handlers run as part of the run: their errors count.
        {"the run's frames, the scene's cleanup failing",
         "scene:registerScriptHandler(function(event)\n"
         "    release_print('scene ' .. event)\n"
         "    if event == 'cleanup' then error('cleanup failed') end\n"
         "end)",
         {"--frames", "5"}, 0, 3, "tessera-player: 1 script error was reported during the run (see the log)"},
    };
    tessera::testing::TempDir bundle("player-exit");
    ASSERT_FALSE(bundle.path().empty());
    std::filesystem::create_directories(bundle.path() + "/src_et");
    std::ofstream(bundle.path() + "/config.json") << "{\"init_cfg\": {\"isLandscape\": true}}\n";
    ASSERT_TRUE(writeSlowPicture(bundle.path() + "/slow.png"));
    for (const Case& c : cases) {
        std::ofstream(bundle.path() + "/src_et/main.lua", std::ios::trunc) << entryScript(c.atTick3);
        std::vector<std::string> args = {"--bundle", bundle.path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const PlayerRun run = runPlayer(args, c.signal != 0 ? "[LUA-print] tick 3" : "", c.signal);
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << tail(run);
        // The scene heard its whole life, and its end came after the last tick.
        const int entered = find(run, "[LUA-print] scene enter");
        const int leaving = find(run, "[LUA-print] scene exitTransitionStart");
        const int exited = find(run, "[LUA-print] scene exit", leaving);
        const int cleaned = find(run, "[LUA-print] scene cleanup", exited);
        EXPECT_GE(entered, 0) << c.what << "\n" << tail(run);
        EXPECT_GT(leaving, entered) << c.what << ": the scene did not leave\n" << tail(run);
        EXPECT_GT(exited, leaving) << c.what << ": no exit after exitTransitionStart\n" << tail(run);
        EXPECT_GT(cleaned, exited) << c.what << ": no cleanup after exit\n" << tail(run);
        int lastTick = -1;
        for (int i = 0; i < int(run.lines.size()); ++i) {
            if (run.lines[i].rfind("[LUA-print] tick ", 0) == 0) lastTick = i;
        }
        EXPECT_GT(leaving, lastTick) << c.what << ": a tick after the scene left\n" << tail(run);
        // The loads still pending were dropped: none called back once the end began.
        for (int i = leaving < 0 ? 0 : leaving; i < int(run.lines.size()); ++i) {
            EXPECT_EQ(run.lines[i].rfind("[LUA-print] loaded", 0), std::string::npos)
                << c.what << ": a load called back after the end\n" << tail(run);
        }
        if (c.lastLine != nullptr) {
            EXPECT_EQ(run.lines.empty() ? "" : run.lines.back(), c.lastLine) << c.what << "\n" << tail(run);
        }
    }
}

} // namespace
