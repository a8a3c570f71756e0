// The host's sound stand-ins: the shared device, the music player and the notification
// centre's delivery rules.

#include "AudioTestSupport.h"
#include "tessera/platform/host/TSHostMusicPlayer.h"

namespace tessera {
namespace testing {
namespace {

class HostAudioTest : public AudioTest {};

TEST_F(HostAudioTest, DeviceIsSharedAndClosesWithItsLastUser) {
    ASSERT_TRUE(host::al::openDevice());
    ASSERT_TRUE(host::al::openDevice());
    host::al::closeDevice();
    EXPECT_TRUE(host::al::isDeviceOpen());
    host::al::closeDevice();
    EXPECT_FALSE(host::al::isDeviceOpen());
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
    EXPECT_FLOAT_EQ(1.0f, host::al::getListenerf(host::al::GAIN));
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
    EXPECT_EQ(2, host::MusicPlayer::liveCount());
}

TEST_F(HostAudioTest, MusicPlayerPausesAndSeeks) {
    host::MusicPlayer player(audioFixture("tone660.ogg"));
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
    int first = 0, second = 0;
    center.addObserver(&first, "n", [&](const host::Notification&) {
        calls.push_back("first");
        center.removeObserver(&second);
    });
    center.addObserver(&second, "n", [&](const host::Notification&) { calls.push_back("second"); });
    center.addObserver(&second, "other", [&](const host::Notification&) { calls.push_back("other"); });
    center.post("n");
    EXPECT_EQ(std::vector<std::string>{"first"}, calls);
    EXPECT_EQ(1, center.postCount("n"));
    EXPECT_EQ(0, center.observerCount("other"));
}

} // namespace
} // namespace testing
} // namespace tessera
