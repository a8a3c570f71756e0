/*
 * Checks which results VoiceManager keeps as its voice URL, and how RecorderManager behaves when
 * no recorder can be created. The voice tests feed command, error and text to onVoiceResponse()
 * and read getVoiceUrl() back; the recorder test compares the host's list of recorder actions and
 * the log. The managers and host settings are shared by the whole process, so a test first sets up
 * or clears the state it relies on.
 */
#include <gtest/gtest.h>

#include "VoiceManager.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "tessera/platform/host/TSHostAudioSession.h"
#include "tessera/platform/host/TSHostRecorder.h"
#include "tessera/platform/host/TSHostSpeech.h"
#include "tessera/platform/host/TSHostVoice.h"
#include "tessera/voice/TSParlokitMain.h"
#include "tessera/voice/TSVoiceTypes.h"

namespace {

using tessera::RecorderManager;
using tessera::VoiceManager;


TEST(VoiceManagerTest, KeepsOnlySuccessfulUploadResults) {
    VoiceManager* voice = VoiceManager::getInstance();
    // The adapter set the library up: upload endpoint of the build (or the host's), and the
    // speech client with an empty application id.
    EXPECT_EQ(tessera::parlokit::voiceUploadUrl(), tessera::parlokit::ParlokitMain::getInstance()->uploadUrl());
    EXPECT_NE(std::string::npos, tessera::parlokit::voiceUploadUrl().find("/wangpan.php"));
    // Gives the rows below a kept text that a wrong command or an error could overwrite.
    voice->onVoiceResponse(25, 0, "{\"first\"}");
    EXPECT_EQ("{\"first\"}", voice->getVoiceUrl());
    struct Case {
        int command, error;
        const char* text;
        const char* kept;
    };
    // The rows build on each other: the first four must leave the seeded text alone, and the last
    // shows that a new success still replaces it.
    const Case cases[] = {
        {25, 1, "", "{\"first\"}"},         // a failed upload leaves it
        {26, 0, "x", "{\"first\"}"},        // playback results never fill it
        {34, 0, "{\"power\"}", "{\"first\"}"},
        {37, 0, "{\"content\"}", "{\"first\"}"},
        {25, 0, "{\"second\"}", "{\"second\"}"},
    };
    for (const Case& c : cases) {
        voice->onVoiceResponse(c.command, c.error, c.text);
        EXPECT_EQ(c.kept, voice->getVoiceUrl()) << c.command << "/" << c.error;
    }
    // Through the library's callback too.
    tessera::parlokit::ParlokitMain::getInstance()->onHttpResult(tessera::parlokit::HTTP_UPLOAD, {});
    EXPECT_EQ("{\"second\"}", voice->getVoiceUrl());
    voice->cancelVoice();
    EXPECT_EQ("", voice->getVoiceUrl());
}

TEST(VoiceManagerTest, StartVoiceClearsTheResult) {
    tessera::testing::TempDir temp("voice-manager");
    tessera::host::voiceHostSettings().microphone = temp.path() + "/no-microphone.wav";
    VoiceManager* voice = VoiceManager::getInstance();
    // Without an old result, the empty string expected after startVoice() would prove nothing.
    voice->onVoiceResponse(25, 0, "{\"old\"}");
    voice->startVoice();
    EXPECT_EQ("", voice->getVoiceUrl());
    // Puts the defaults back, since the path set above lies in a directory that ends with this
    // test.
    tessera::host::voiceHostSettings() = tessera::host::VoiceHostSettings();
}

TEST(RecorderManagerTest, TheWideBandFormatIsRefusedAndNothingRecords) {
    tessera::testing::TempDir temp("recorder-manager");
    tessera::testing::LogCapture logs;
    // The list is process-wide; leftovers would break the exact comparison below.
    tessera::host::audioRecorderRecords().clear();
    RecorderManager* recorder = RecorderManager::getInstance();
    EXPECT_EQ(tessera::host::kAudioSessionCategoryPlayAndRecord, tessera::host::AudioSession::sharedInstance().category());
    const std::string path = temp.path() + "/mine.amr";
    recorder->startRecording(path);
    EXPECT_EQ(nullptr, recorder->audioRecorder());
    // The attempt to create the recorder is the only entry: no start follows it.
    EXPECT_EQ(std::vector<std::string>{"create " + path + " sawb"}, tessera::host::audioRecorderRecords());
    EXPECT_TRUE(logs.contains("file path:" + path));
    EXPECT_TRUE(logs.contains("创建录音机对象时发生错误，错误信息："));
    // With no recorder, both calls must do nothing: no completion message and no second entry.
    recorder->stopRecording();
    recorder->cancelRecording();
    EXPECT_FALSE(logs.contains("录音完成!"));
    EXPECT_EQ(1u, tessera::host::audioRecorderRecords().size());
    EXPECT_TRUE(recorder->initxd());
}

} // namespace
