/*
 * Plays a short clip of red, green and blue parts through VideoPlayer and checks its events, the
 * frame on display and the settings passed to the movie behind it. Time comes from a deterministic
 * run loop: run() steps display refreshes by hand, so playback moves only as far as a test asks.
 * Player calls take effect on the movie directly, but their events arrive on a later turn, so
 * tests run the loop before reading the log. A new source gives the player a new movie, which
 * takes over the kept settings.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "UITestSupport.h"
#include "tessera/platform/host/TSHostDisplayLink.h"
#include "tessera/platform/host/TSHostMovie.h"
#include "tessera/platform/host/TSHostWebView.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/ui/TSVideoPlayer.h"
#include "tessera/ui/ios/TSVideoPlayer-ios.h"

namespace tessera {
namespace {

using experimental::ui::VideoPlayer;
using VPEvent = VideoPlayer::EventType;
using testing::uiFixture;

class VideoPlayerTest : public testing::UIScene {
protected:
    // The loop is made deterministic before any player exists, and one turn is run to clear work
    // queued earlier, so that notices from another test can't end up in this log.
    void SetUp() override {
        UIScene::SetUp();
        host::HostRunLoop::getMain()->setDeterministic(true);
        host::runMainTurn();
    }
    // Undoes the setup in reverse. Settings go back to defaults and queued work is run while the
    // loop is still deterministic, before the scene underneath is torn down.
    void TearDown() override {
        host::movieSettings() = host::MovieSettings();
        host::runMainTurn();
        host::HostRunLoop::getMain()->setDeterministic(false);
        UIScene::TearDown();
    }

    VideoPlayer* makePlayer() {
        VideoPlayer* player = VideoPlayer::create();
        player->addEventListener([this](Ref*, VPEvent e) { _events.push_back(e); });
        return player;
    }
    // `seconds` of display refreshes at 60 Hz, each a main-loop turn.
    static void run(double seconds) {
        // Adding 0.5 rounds to the nearest refresh, since a product just under a whole number
        // would lose one when truncated. So 1.0 / 60 gives one refresh and 0.2 gives twelve.
        const int refreshes = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < refreshes; ++i) host::HostRunLoop::getMain()->runOneRefresh();
    }
    // The colour of the frame shown: 'r', 'g', 'b' or '?'.
    static char shown(VideoPlayer* player) {
        host::MoviePlayer* movie = player->getVideoView()->moviePlayer();
        if (movie == nullptr || movie->frameRGBA().empty()) return '?';
        // Byte offset of the middle pixel at four bytes a pixel. For a 64x48 frame it would be (24
        // * 64 + 32) * 4 = 6272.
        const size_t centre = (static_cast<size_t>(movie->frameHeight() / 2) * movie->frameWidth() +
                               movie->frameWidth() / 2) * 4;
        const uint8_t* p = &movie->frameRGBA()[centre];
        // The wide margins allow for colours that decoding has shifted a little. A blend of two
        // parts matches none of the tests and gives '?'.
        if (p[0] > 200 && p[1] < 60 && p[2] < 60) return 'r';
        if (p[1] > 200 && p[0] < 60 && p[2] < 60) return 'g';
        if (p[2] > 200 && p[0] < 60 && p[1] < 60) return 'b';
        return '?';
    }

    std::vector<VPEvent> _events;
};

// Without a source there is no movie to act on, so each call must return without creating one or
// queuing an event.
TEST_F(VideoPlayerTest, NothingHappensBeforeASource) {
    VideoPlayer* player = makePlayer();
    player->play();
    player->stop();
    player->seekTo(1);
    run(0.1);
    EXPECT_TRUE(_events.empty());
    EXPECT_EQ(player->getVideoView()->moviePlayer(), nullptr);
}

TEST_F(VideoPlayerTest, PlaybackFollowsTheDisplayClockToCompletion) {
    VideoPlayer* player = makePlayer();
    player->setFileName(uiFixture("segments.mp4"));
    host::MoviePlayer* movie = player->getVideoView()->moviePlayer();
    ASSERT_NE(movie, nullptr);
    EXPECT_NEAR(movie->duration(), 1.2, 0.05);
    EXPECT_EQ(movie->frameWidth(), 64);
    // The first frame is on display as soon as the source is set, before play() is called.
    EXPECT_EQ(shown(player), 'r');
    player->play();
    EXPECT_TRUE(_events.empty());  // notices come on the next turn
    run(1.0 / 60);
    EXPECT_EQ(_events, std::vector<VPEvent>{VPEvent::PLAYING});
    EXPECT_TRUE(player->isPlaying());
    // Movie time is now a little over 0.5 s, in the green part. The pause adds nothing, the next
    // half second reaches about 1.0 s in the blue part, and the last one runs past the end at
    // about 1.2 s.
    run(0.5);
    EXPECT_EQ(shown(player), 'g');
    player->pause();
    run(0.5);
    EXPECT_EQ(shown(player), 'g');  // paused: time stands
    player->resume();
    run(0.5);
    EXPECT_EQ(shown(player), 'b');
    run(0.5);
    // The second PAUSED comes from the movie reaching its end, which is reported as a pause
    // followed by COMPLETED.
    EXPECT_EQ(_events, (std::vector<VPEvent>{VPEvent::PLAYING, VPEvent::PAUSED, VPEvent::PLAYING, VPEvent::PAUSED,
                                           VPEvent::COMPLETED}));
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(VideoPlayerTest, StopReportsStoppedAndNoCompletion) {
    VideoPlayer* player = makePlayer();
    player->setFileName(uiFixture("segments.mp4"));
    player->play();
    run(0.2);
    player->stop();
    run(0.1);
    EXPECT_EQ(_events, (std::vector<VPEvent>{VPEvent::PLAYING, VPEvent::STOPPED}));
    // After stop() the movie is back at its start, and resume() must add no event; only a paused
    // movie continues.
    player->resume();  // a stopped movie does not resume
    run(0.1);
    EXPECT_EQ(_events.size(), 2u);
    EXPECT_EQ(shown(player), 'r');  // back at the start
}

TEST_F(VideoPlayerTest, SeekShowsTheFrameAtThatTime) {
    VideoPlayer* player = makePlayer();
    player->setFileName(uiFixture("segments.mp4"));
    // No refresh is run between the seek and the check, so the frame has to be replaced within the
    // seekTo call itself, even though the movie is not playing.
    player->seekTo(0.9f);
    EXPECT_EQ(shown(player), 'b');
    player->seekTo(0.5f);
    EXPECT_EQ(shown(player), 'g');
}

TEST_F(VideoPlayerTest, UnreadableSourcesReportNothingAndURLsPlayTheirMappedFile) {
    VideoPlayer* player = makePlayer();
    // A web page serves as a file that exists but can't be decoded. The player still makes a movie
    // object for it, which reports itself unreadable and sends no event on play().
    player->setFileName(uiFixture("page.html"));
    player->play();
    run(0.1);
    EXPECT_TRUE(_events.empty());
    EXPECT_FALSE(player->getVideoView()->moviePlayer()->isReadable());

    player->setURL("https://videos.test/unknown.mp4");
    player->play();
    run(0.1);
    EXPECT_TRUE(_events.empty());

    // Maps the address to a local clip, so no network is needed. The address tried above had no
    // such entry and stayed silent. TearDown drops the mapping with the other settings.
    host::movieSettings().urlFiles["https://videos.test/clip.mp4"] = uiFixture("segments.mp4");
    player->setURL("https://videos.test/clip.mp4");
    EXPECT_EQ(player->getURL(), "https://videos.test/clip.mp4");
    player->play();
    run(0.1);
    EXPECT_EQ(_events, std::vector<VPEvent>{VPEvent::PLAYING});
}

TEST_F(VideoPlayerTest, SourcesReplaceTheMovieAndSettingsReachIt) {
    VideoPlayer* player = makePlayer();
    player->setFileName(uiFixture("segments.mp4"));
    host::MoviePlayer* first = player->getVideoView()->moviePlayer();
    EXPECT_EQ(first->scalingMode(), 3);
    EXPECT_EQ(first->controlStyle(), 1);
    EXPECT_FALSE(first->allowsAirPlay());
    EXPECT_NE(first->superview(), nullptr);
    player->setKeepAspectRatioEnabled(true);
    EXPECT_EQ(first->scalingMode(), 1);
    // Writes a marker value straight to the movie, behind the player's back. If the player passed
    // on an unchanged setting, the 7 would be overwritten.
    first->setScalingMode(7);
    player->setKeepAspectRatioEnabled(true);  // unchanged: the movie is not touched
    EXPECT_EQ(first->scalingMode(), 7);
    player->setFullScreenEnabled(true);
    EXPECT_TRUE(player->isFullScreenEnabled());
    player->setVisible(false);
    EXPECT_TRUE(first->isHidden());

    // Setting a source replaces the movie even for the same file, so the pointer in first is not
    // used from here on. The aspect setting carries over to the new movie, but full screen does
    // not.
    player->setFileName(uiFixture("segments.mp4"));
    host::MoviePlayer* second = player->getVideoView()->moviePlayer();
    EXPECT_EQ(second->scalingMode(), 1);  // a new movie takes the kept setting
    EXPECT_FALSE(second->isFullscreen());

    // The clone opens the same file in a movie of its own, so the two players don't share
    // playback.
    auto* copy = dynamic_cast<VideoPlayer*>(player->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getFileName(), player->getFileName());
    EXPECT_TRUE(copy->isKeepAspectRatioEnabled());
    ASSERT_NE(copy->getVideoView()->moviePlayer(), nullptr);
    EXPECT_NE(copy->getVideoView()->moviePlayer(), second);
}

TEST_F(VideoPlayerTest, FrameIsPlacedInWholePoints) {
    Scene* scene = Scene::create();
    VideoPlayer* player = makePlayer();
    player->setFileName(uiFixture("segments.mp4"));
    player->setAnchorPoint(Vec2::ZERO);
    // The fractions show how the frame is rounded. The left edge 10.5 becomes 10, the top edge 48
    // - 25.6 = 22.4 becomes 22, and the size 30.6 x 20.4 becomes 30 x 20.
    player->setContentSize(Size(30.6f, 20.4f));
    player->setPosition(Vec2(10.5f, 5.2f));
    scene->addChild(player);
    runOneFrame(scene);
    // Corners (10.5, 5.2) and (41.1, 25.6) with y up in a 48-high window.
    EXPECT_TRUE(player->getVideoView()->moviePlayer()->frame().equals(Rect(10, 22, 30, 20)));
}

} // namespace
} // namespace tessera
