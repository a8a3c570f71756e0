// The host's sound stand-ins: the shared device, the music player and the notification
// centre's delivery rules.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "AudioTestSupport.h"
#include "tessera/platform/host/TSHostMusicPlayer.h"

namespace tessera {
namespace testing {
namespace {

class HostAudioTest : public AudioTest {};

// Carries the wave path from the parent test to the child process. When it is unset, as in an
// ordinary run of the whole suite, the child test skips itself.
const char* const kChildWaveVar = "TS_AUDIO_CHILD_WAVE";

// Run by the test below in processes of their own: points the device at its wave file,
// says so on standard output, waits for a line on standard input, then plays a tone.
TEST(HostAudioChild, PlaysIntoItsOwnWaveFile) {
    const char* wave = std::getenv(kChildWaveVar);
    if (wave == nullptr) GTEST_SKIP() << "run by WaveWritersOfTwoRunsAtOnceKeepTheirOwnFiles only";
    // Each failing step leaves with its own exit code, 2 to 5, and the parent prints the raw
    // status, so the number tells which step failed. std::_Exit also skips static destructors and
    // the test framework's own reporting.
    if (!host::al::useWaveWriter(wave)) std::_Exit(2);
    // The flush matters: standard output is a pipe here and so is buffered, and the parent would
    // wait for the line while this process waits for its answer.
    if (std::fputs("configured\n", stdout) < 0 || std::fflush(stdout) != 0) std::_Exit(3);
    char go[8];
    if (std::fgets(go, sizeof go, stdin) == nullptr) std::_Exit(4);
    if (!host::al::openDevice()) std::_Exit(5);
    host::al::Context* context = host::al::createContext();
    host::al::bindContext(context);
    // 4410 samples at 44100 Hz make 0.1 s of a 440 Hz tone. The peak of 16000 stays well inside
    // the 16-bit range.
    std::vector<int16_t> tone(4410);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(16000 * std::sin(2 * M_PI * 440 * double(i) / 44100));
    unsigned buffer = 0;
    unsigned source = 0;
    host::al::genBuffers(1, &buffer);
    host::al::genSources(1, &source);
    // The size is given in bytes, not samples: 4410 samples of two bytes are 8820.
    host::al::bufferData(buffer, host::al::FORMAT_MONO16, tone.data(), int(tone.size() * 2), 44100);
    host::al::sourcei(source, host::al::BUFFER, int(buffer));
    host::al::sourcePlay(source);
    // The ten seconds only bound a source that never leaves PLAYING; the tone itself lasts a tenth
    // of a second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (host::al::getSourcei(source, host::al::SOURCE_STATE) == host::al::PLAYING &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // real-time playing has no end callback
    }
    // The source goes before the buffer because it still refers to it, and the context goes before
    // the device it belongs to.
    host::al::deleteSources(1, &source);
    host::al::deleteBuffers(1, &buffer);
    host::al::destroyContext(context);
    host::al::closeDevice();
    // Code 0 is reached only past the checked steps above. The device has to be closed by hand
    // before this, since std::_Exit runs no destructors or exit handlers.
    std::_Exit(0);
}

// The settings that send the sound to a file live in the temporary directory, which every
// run of the user shares: two runs configured at the same time each play into their own file.
TEST(HostAudioWaveWriter, WaveWritersOfTwoRunsAtOnceKeepTheirOwnFiles) {
    TempDir dir("tessera-audio-runs");
    struct Run {
        pid_t pid = -1;
        FILE* in = nullptr;
        FILE* out = nullptr;
        std::string wave;
    };
    Run runs[2];
    for (int i = 0; i < 2; ++i) {
        Run& run = runs[i];
        run.wave = dir.path() + "/run" + std::to_string(i) + ".wav";
        int toChild[2];
        int fromChild[2];
        ASSERT_EQ(0, pipe(toChild));
        ASSERT_EQ(0, pipe(fromChild));
        run.pid = fork();
        if (run.pid == 0) {
            // The pipe ends become standard input and output, which stay open across execl, so the
            // child test can use plain stdio to talk to the parent.
            dup2(toChild[0], STDIN_FILENO);
            dup2(fromChild[1], STDOUT_FILENO);
            setenv(kChildWaveVar, run.wave.c_str(), 1);
            setenv("ALSOFT_LOGLEVEL", "0", 1);
            // Starts this same test binary again with a filter that selects the child test alone.
            // A new program image gives each run its own audio state instead of a copy of the
            // parent's.
            execl("/proc/self/exe", "audio-child", "--gtest_filter=HostAudioChild.*", static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit leaves the stdio buffers copied from the parent
            // unflushed, so its pending output is not printed twice.
            _exit(127);
        }
        close(toChild[0]);
        // While the parent kept this write end open, the reading loop below would get no end of
        // file from a child that died early, and would hang.
        close(fromChild[1]);
        run.in = fdopen(toChild[1], "w");
        run.out = fdopen(fromChild[0], "r");
    }
    // Both have written their settings before either device opens.
    for (Run& run : runs) {
        char line[256];
        bool configured = false;
        // The child's test framework prints lines of its own to the same pipe before the test body
        // runs, so other lines are read and passed over until the exact one arrives. End of file
        // ends the loop with configured still false.
        while (!configured && std::fgets(line, sizeof line, run.out) != nullptr) {
            configured = std::string(line) == "configured\n";
        }
        EXPECT_TRUE(configured) << run.wave;
    }
    // Neither child may go on before both have reported. Otherwise the first could open its device
    // before the second had written its settings, and the overlap under test would not happen.
    for (Run& run : runs) {
        std::fputs("go\n", run.in);
        std::fclose(run.in);
    }
    for (Run& run : runs) {
        int status = 0;
        ASSERT_EQ(run.pid, waitpid(run.pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.wave << " " << status;
        std::fclose(run.out);
        const Recording heard = readWav(run.wave);
        // The tone has 4410 frames, so the bound asks for nearly all of it in each file. A run
        // whose sound went to the other's file would fail here.
        EXPECT_GT(heard.left.size(), 4000u) << run.wave;
    }
}

TEST_F(HostAudioTest, DeviceIsSharedAndClosesWithItsLastUser) {
    ASSERT_TRUE(host::al::openDevice());
    ASSERT_TRUE(host::al::openDevice());
    // Opens are counted: after two opens the first close leaves the device open and the second one
    // shuts it.
    host::al::closeDevice();
    EXPECT_TRUE(host::al::isDeviceOpen());
    host::al::closeDevice();
    EXPECT_FALSE(host::al::isDeviceOpen());
    // Set only after the device has closed, so that the next open is a real attempt that can fail.
    // The engine above must then report the failure through lazyInit and an id of -1.
    host::al::deviceSettings().failOpen = true;
    EXPECT_FALSE(host::al::openDevice());
    EXPECT_FALSE(experimental::AudioEngine::lazyInit());
    EXPECT_EQ(-1, experimental::AudioEngine::play2d(audioFixture("tone440_mono16_44k.wav")));
    EXPECT_FALSE(host::al::useWaveWriter(audioOutputDirectory() + "/late.wav"));  // too late for this process
}

TEST_F(HostAudioTest, ContextsOfOneDeviceKeepTheirOwnListenerGain) {
    ASSERT_TRUE(host::al::openDevice());
    host::al::Context* a = host::al::createContext();
    host::al::Context* b = host::al::createContext();
    host::al::bindContext(a);
    host::al::listenerf(host::al::GAIN, 0.25f);
    host::al::bindContext(b);
    // Listener calls act on the bound context. The 0.25 went to a, so b still shows the default of
    // 1.
    EXPECT_FLOAT_EQ(1.0f, host::al::getListenerf(host::al::GAIN));
    // Destroying the bound context leaves none bound, which is why a has to be bound again before
    // its gain can be read.
    host::al::destroyContext(b);
    EXPECT_EQ(nullptr, host::al::currentContext());
    host::al::bindContext(a);
    EXPECT_FLOAT_EQ(0.25f, host::al::getListenerf(host::al::GAIN));
    host::al::destroyContext(a);
    host::al::closeDevice();
}

struct FinishLog : host::MusicPlayerDelegate {
    int finished = 0;
    void musicPlayerDidFinishPlaying(host::MusicPlayer*, bool) override { ++finished; }
};

TEST_F(HostAudioTest, MusicPlayerLoopsTheGivenNumberOfTimesThenTellsItsDelegate) {
    // Declared before the player and so destroyed after it, which keeps the delegate pointer valid
    // for the player's whole life.
    FinishLog log;
    host::MusicPlayer player(audioFixture("tone440_mono16_22k_short.wav"));
    ASSERT_EQ(0, player.error());
    EXPECT_NEAR(0.1, player.duration(), 1e-6);
    player.setDelegate(&log);
    player.setNumberOfLoops(2);  // three plays
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(player.play());
    EXPECT_TRUE(player.isPlaying());
    ASSERT_TRUE(pumpUntil([&] { return log.finished == 1; }, 3.0));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Three plays of 0.1 s take 0.3 s, and the bound leaves a little slack. Two plays would end
    // near 0.2 s and fail.
    EXPECT_GT(took, 0.28);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_NEAR(0.0, player.currentTime(), 1e-6);
}

TEST_F(HostAudioTest, MusicPlayerOfAnUnreadableFileIsInert) {
    host::MusicPlayer missing(audioFixture("missing.ogg"));
    EXPECT_NE(0, missing.error());
    EXPECT_FALSE(missing.prepareToPlay());
    EXPECT_FALSE(missing.play());
    EXPECT_FALSE(missing.isPlaying());
    host::MusicPlayer three(audioFixture("tone440_3ch.wav"));
    EXPECT_NE(0, three.error());
    // Players that failed to load are counted as live too: both objects are still in scope here.
    EXPECT_EQ(2, host::MusicPlayer::liveCount());
}

TEST_F(HostAudioTest, MusicPlayerPausesAndSeeks) {
    host::MusicPlayer player(audioFixture("tone660.ogg"));
    // With -1 the tone repeats without end, so it is the pause below that stops it and not the end
    // of the file.
    player.setNumberOfLoops(-1);
    player.play();
    player.setCurrentTime(0.3);
    EXPECT_NEAR(0.3, player.currentTime(), 1e-6);
    player.pause();
    EXPECT_FALSE(player.isPlaying());
    player.setVolume(2.0f);
    EXPECT_FLOAT_EQ(1.0f, player.volume());
}

TEST(HostNotificationCenter, CallbacksRunInOrderAndRemovedObserversAreSkipped) {
    host::NotificationCenter center;
    std::vector<std::string> calls;
    // These serve only through their addresses, which identify the observers; the values are not
    // used.
    int first = 0, second = 0;
    center.addObserver(&first, "n", [&](const host::Notification&) {
        calls.push_back("first");
        // Removes an observer while the post that would reach it is being delivered. No name is
        // given, so its registration for "other" goes as well, which the last check confirms.
        center.removeObserver(&second);
    });
    center.addObserver(&second, "n", [&](const host::Notification&) { calls.push_back("second"); });
    center.addObserver(&second, "other", [&](const host::Notification&) { calls.push_back("other"); });
    center.post("n");
    EXPECT_EQ(std::vector<std::string>{"first"}, calls);
    // Counts posts, not deliveries: one post, though one of its two observers was skipped.
    EXPECT_EQ(1, center.postCount("n"));
    EXPECT_EQ(0, center.observerCount("other"));
}

} // namespace
} // namespace testing
} // namespace tessera
