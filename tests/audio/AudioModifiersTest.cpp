// Fades: the three curves at the figures they are known for, and modifiers on their targets.

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "tessera/audio/ios/TSAudioManager-ios.h"
#include "tessera/audio/ios/TSAudioModifiers-ios.h"

namespace tessera {
namespace testing {
namespace {

using namespace simpleaudio;

// Checks the fade curves as plain arithmetic, then the faders that apply them to a live target. A
// fader's modify(t) takes the curve's value at t, with 0 the start and 1 the end, and sets it as
// the music volume or the engine's master gain. The tests call modify() themselves, so no fade has
// to run in real time.
TEST(AudioModifiers, CurvesGiveTheirKnownValues) {
    // The S-curve rows fit t * t * (3 - 2t): at 0.25 that is 0.0625 * 2.5 = 0.15625. The rising
    // exponential fits 2^(10(t - 1)) - 0.001, so 0.9 gives 0.499 and 0.001 dips just below the
    // start. Its ends are exact, and t past 1 gives the end value.
    struct Case {
        int type;
        float start, end, t, expected, tolerance;
    } cases[] = {
        {kIT_Linear, 0.0f, 1.0f, 0.25f, 0.25f, 1e-6f},
        {kIT_Linear, 2.0f, 1.0f, 0.5f, 1.5f, 1e-6f},
        {kIT_SCurve, 0.0f, 1.0f, 0.5f, 0.5f, 1e-6f},
        {kIT_SCurve, 1.0f, 3.0f, 0.5f, 2.0f, 1e-6f},
        {kIT_SCurve, 0.0f, 1.0f, 0.25f, 0.15625f, 1e-6f},
        {kIT_Exponential, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
        {kIT_Exponential, 0.0f, 1.0f, 0.001f, -0.0000166f, 0.0000005f},
        {kIT_Exponential, 0.0f, 1.0f, 0.9f, 0.499f, 0.0001f},
        {kIT_Exponential, 1.0f, 0.0f, 0.1f, 0.5f, 1e-6f},
        {kIT_Exponential, 1.0f, 0.0f, 0.0f, 1.0f, 1e-6f},
        {kIT_Linear, 0.0f, 1.0f, 1.5f, 1.0f, 0.0f},
        {kIT_SCurve, 0.0f, 1.0f, 1.5f, 1.0f, 0.0f},
        {kIT_Exponential, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f},
        {7, 0.0f, 1.0f, 0.5f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SAFloatInterpolator curve(c.type, c.start, c.end);
        EXPECT_NEAR(c.expected, curve.interpolate(c.t), c.tolerance)
            << "type " << c.type << " from " << c.start << " to " << c.end << " at " << c.t;
    }
}

class AudioModifierTargets : public AudioTest {};

TEST_F(AudioModifierTargets, MusicFaderPausesTheChannelWhenItCompletes) {
    SAAudioManager* manager = SAAudioManager::sharedManager();
    SALongAudioSource* music = manager->backgroundMusic();
    manager->playBackgroundMusic(audioFixture("tone660.ogg"), true);
    ASSERT_TRUE(music->isPlaying());
    {
        // The inner scope destroys the fader before the last count is read. Halfway from 1.0 to
        // 0.2 is 0.6; only t = 1 pauses the music.
        SALongAudioSourceFader fader(music, kIT_Linear, 1.0f, 0.2f);
        fader.setStopTargetWhenComplete(true);
        EXPECT_FLOAT_EQ(0.2f, fader.endValue());
        EXPECT_EQ(2, music->getReferenceCount());  // retained while the fade lives
        fader.modify(0.5f);
        EXPECT_FLOAT_EQ(0.6f, music->volume());
        EXPECT_TRUE(music->isPlaying());
        fader.modify(1.0f);
        EXPECT_FLOAT_EQ(0.2f, music->volume());
        EXPECT_TRUE(music->paused());
        EXPECT_FALSE(music->isPlaying());
    }
    EXPECT_EQ(1, music->getReferenceCount());
}

TEST_F(AudioModifierTargets, EngineFaderMovesTheMasterGainAndSetterMovesTheCurve) {
    SASoundEngine* engine = SAAudioManager::sharedManager()->soundEngine();
    SASoundEngineFader fader(engine, kIT_Linear, 0.0f, 1.0f);
    // The curve now runs from 0 to 0.5, so its midpoint is 0.25, not 0.5.
    fader.setEndValue(0.5f);
    fader.modify(0.5f);
    EXPECT_NEAR(0.25f, engine->masterGain(), 1e-6f);
    fader.setStartValue(0.5f);
    fader.modify(0.0f);
    EXPECT_NEAR(0.5f, engine->masterGain(), 1e-6f);
}

} // namespace
} // namespace testing
} // namespace tessera
