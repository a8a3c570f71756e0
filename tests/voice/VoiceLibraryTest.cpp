/*
 * Runs the voice library from end to end: ParlokitMain starts and stops a recording, SoundObject
 * meters, converts, caches and plays it, and the HTTP code moves it to and from a local Python
 * server. A wave file serves as the microphone, OpenAL writes into another wave file, and the
 * speech recogniser is a host object that records what it is fed. Results come back as command
 * number, error and JSON while the tests pump: 25 for an upload, 26 for a fetched voice, 34 for
 * power, 35 for the end of playing and 37 for recognised text. The library objects are singletons,
 * so the fixture resets them around each test. Plain tests cover the JSON texts, the meter
 * formula, the recognition reader and the multipart body.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "VoiceTestSupport.h"
#include "support/LocalServer.h"
#include "support/LogCapture.h"
#include "tessera/core/TSAsyncTaskPool.h"
#include "tessera/platform/host/TSHostAL.h"
#include "tessera/platform/host/TSHostAudioSession.h"
#include "tessera/platform/host/TSHostCapture.h"
#include "tessera/platform/host/TSHostPaths.h"
#include "tessera/platform/host/TSHostSpeech.h"
#include "tessera/platform/host/TSHostVoice.h"
#include "tessera/voice/TSCmdHandler.h"
#include "tessera/voice/TSHttpProcess.h"
#include "tessera/voice/TSParlokitMain.h"
#include "tessera/voice/TSSoundObject.h"
#include "tessera/voice/TSSoundRecognize.h"

namespace parlokit = tessera::parlokit;
namespace host = tessera::host;
namespace tt = tessera::testing;
using parlokit::ParlokitMain;
using parlokit::SoundObject;

namespace {

struct LibraryReport {
    int command;
    int error;
    std::string text;
};

// The device's output goes to a wave file, so a test can hear what was played.
const std::string& libraryWaveFile() {
    // The three statics are set up in this order on the first call, and later calls return the
    // same path. Being static, the directory outlives the single tests, as the output is
    // configured only once.
    static tt::TempDir dir("voice-device");
    static const bool configured = [] {
        // Keeps OpenAL Soft's own log quiet; it is set before the output is configured.
        setenv("ALSOFT_LOGLEVEL", "0", 1);
        return host::al::useWaveWriter(dir.path() + "/device.wav");
    }();
    // An empty path means that the wave output could not be set up, and SetUp stops the test on
    // it.
    static const std::string path = configured ? dir.path() + "/device.wav" : std::string();
    return path;
}

std::string libraryServerScript() { return std::string(TESSERA_TEST_FIXTURES) + "/../voice_server.py"; }

class VoiceLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(libraryWaveFile().empty());
        ASSERT_GT(server.port(), 0) << server.output();
        host::setTemporaryDirectory(temp.path());
        // A test may point the microphone elsewhere. TearDown does not put it back, so each SetUp
        // has to set it again.
        host::voiceHostSettings().microphone = tt::voiceFixture("speech_1s.wav");
        host::speech::resetSpeechHost();
        host::capture::reset();
        host::VoicePlayer::clearRecords();
        // The tests count on an idle recorder and on cache files numbered from 1, whatever ran
        // before in the same process.
        SoundObject::sharedInstance()->resetForTesting();
        ParlokitMain* main = ParlokitMain::getInstance();
        main->initialize("", "", nullptr);
        main->setUploadUrl(base() + "/wangpan.php", nullptr);
        // The callback stores a pointer to this fixture. TearDown takes it away before reports and
        // the server are destroyed.
        main->setResponseCallback([this](parlokit::SdkResponseCmd command, parlokit::SdkErrorCode error,
                                         const std::string& text) {
            reports.push_back({command, error, text});
        });
    }
    void TearDown() override {
        // The reset comes first, while the callback and the temporary directory are still in place
        // for whatever it has to stop.
        SoundObject::sharedInstance()->resetForTesting();
        ParlokitMain::getInstance()->setResponseCallback(nullptr);
        host::setTemporaryDirectory("");
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(server.port()); }
    // The server's counters are read by a separate Python process, so asking for them uses none of
    // the HTTP code under test and adds no reports.
    std::string stats() { return fetch(base() + "/stats"); }
    static std::string fetch(const std::string& url) {
        return tt::voiceRun("/usr/bin/python3 -c \"import sys,urllib.request;"
                            "sys.stdout.buffer.write(urllib.request.urlopen('" + url + "').read())\"");
    }
    // Counts over the whole test, as reports are never removed here. Waits therefore compare with
    // a total, such as 2 for the second playback.
    int count(int command) const {
        int n = 0;
        for (const LibraryReport& r : reports) n += r.command == command ? 1 : 0;
        return n;
    }
    // The newest report of a command, or null if there is none. The pointer goes into the vector,
    // so a report added later can make it invalid: read it before pumping again.
    const LibraryReport* last(int command) const {
        for (auto it = reports.rbegin(); it != reports.rend(); ++it) {
            if (it->command == command) return &*it;
        }
        return nullptr;
    }
    // Records and stops; waits for the upload's result.
    const LibraryReport* recordAndUpload(uint32_t label = 7) {
        EXPECT_TRUE(ParlokitMain::getInstance()->startRecording(label, false));
        EXPECT_TRUE(ParlokitMain::getInstance()->stopRecording());
        // Taken after the stop, so the helper relies on the upload's result arriving through the
        // pump and not inside stopRecording.
        const int before = count(25);
        EXPECT_TRUE(tt::voicePumpUntil([&] { return count(25) > before; }));
        return last(25);
    }

    tt::TempDir temp{"voice-library"};
    tt::LocalServer server{{"/usr/bin/python3", "-u", "-B", libraryServerScript()}};
    std::vector<LibraryReport> reports;
};

} // namespace

TEST(VoiceJson, TemplatesCharacterForCharacterWithEscapedTexts) {
    // Numbers stand in quotes as strings, and the power has six decimals, so 1.2 is written as
    // 1.200000.
    EXPECT_EQ("{\"isok\":\"true\", \"power\":\"1.200000\"}", ParlokitMain::makePowerJson(1.2f));
    EXPECT_EQ("{\"isok\":\"true\", \"url\":\"http://h/a.amr\", \"duration\":\"3\", \"labelid\":\"9\"}",
              ParlokitMain::makeUploadResultJson("http://h/a.amr", 3, 9));
    EXPECT_EQ("{\"isok\":\"true\", \"url\":\"u\", \"filepath\":\"/t/p.png\", \"uid\":\"5\", \"itype\":\"-1\"}",
              ParlokitMain::makeImageUploadJson("u", "/t/p.png", 5, -1));
    EXPECT_EQ("{\"isok\":\"true\", \"filepath\":\"/t/p.png\", \"uid\":\"5\", \"itype\":\"2\"}",
              ParlokitMain::makeImageDownloadJson("/t/p.png", 5, 2));
    // Quote, backslash and control characters are escaped; other text, UTF-8 included, stays.
    EXPECT_EQ("{\"isok\":\"true\", \"content\":\"say \\\"hi\\\" \\\\ \\n\\t\\u0001 你好/\", \"labelid\":\"1\"}",
              ParlokitMain::makeRecognitionJson("say \"hi\" \\ \n\t\x01 你好/", 1));
    // A long text is never cut.
    const std::string longText(3000, 'x');
    const std::string json = ParlokitMain::makeRecognitionJson(longText, 1);
    // The text around the content has 27 characters before it and 17 after it with a one-digit
    // label, together 44. A cut text would make the total smaller.
    EXPECT_EQ(json.size(), longText.size() + 44);
    EXPECT_EQ("\"}", json.substr(json.size() - 2));
}

TEST(VoiceMeter, PowerFromAverageDecibels) {
    // The expected values fit 10^(dB / 20) + 0.2: 0 dB gives 1 + 0.2 = 1.2, and -30 dB gives
    // 0.0316 + 0.2 = 0.2316. From -40 dB down the result is 0 and not 0.21.
    EXPECT_FLOAT_EQ(1.2f, SoundObject::meterPower(0.0f));
    EXPECT_NEAR(0.2316f, SoundObject::meterPower(-30.0f), 1e-4);
    EXPECT_EQ(0.0f, SoundObject::meterPower(-40.0f));
    EXPECT_EQ(0.0f, SoundObject::meterPower(-160.0f));
}

TEST_F(VoiceLibraryTest, RecordingIsMeteredCompressedAndUploadedAsOneFilePart) {
    ASSERT_TRUE(ParlokitMain::getInstance()->startRecording(7, false));
    // A second start while recording is refused and reports nothing, but its label id is
    // the latest: the upload, built when conversion ends, carries it.
    EXPECT_FALSE(ParlokitMain::getInstance()->startRecording(8, false));
    EXPECT_EQ(1, SoundObject::sharedInstance()->opstate());
    tessera::Scheduler* scheduler = tessera::Director::getInstance()->getScheduler();
    // Each update of 0.1 s brings one power report, delivered within the update itself.
    for (int i = 0; i < 3; ++i) scheduler->update(0.1f);
    ASSERT_EQ(3, count(34));
    // Three power reports and nothing else: the refused second start added no report of its own.
    EXPECT_EQ(0u, reports.size() - 3);
    // The sweep is loud: every block's power is above the silence floor.
    for (const LibraryReport& r : reports) {
        EXPECT_EQ(0, r.error);
        // The 9 skips the characters of "power":" so that stof starts at the first digit.
        const float power = std::stof(r.text.substr(r.text.find("\"power\":\"") + 9));
        // A block that is not silent always gets the added 0.2, so a value above it shows that the
        // microphone data reached the meter.
        EXPECT_GT(power, 0.2f) << r.text;
        EXPECT_LT(power, 1.2f) << r.text;
    }
    EXPECT_TRUE(ParlokitMain::getInstance()->stopRecording());
    // The state is 1 while recording and back to 0 as soon as stopRecording returns, before
    // conversion and upload have been reported.
    EXPECT_EQ(0, SoundObject::sharedInstance()->opstate());
    EXPECT_EQ(host::kAudioSessionCategoryPlayback, host::AudioSession::sharedInstance().category());
    ASSERT_TRUE(tt::voicePumpUntil([&] { return count(25) == 1; }));
    const LibraryReport* upload = last(25);
    EXPECT_EQ(0, upload->error);
    const std::string url = base() + "/voice/1.amr";
    EXPECT_EQ("{\"isok\":\"true\", \"url\":\"" + url + "\", \"duration\":\"1\", \"labelid\":\"8\"}", upload->text);
    // The meter stopped with the recording.
    const size_t powers = count(34);
    // Half a second would be enough for several power reports if the meter were still running.
    scheduler->update(0.5f);
    EXPECT_EQ(powers, static_cast<size_t>(count(34)));
    // 1606 bytes are the 6-byte magic and 50 frames of 32 bytes, one second of speech. They go up
    // as a single part with a fixed file name.
    EXPECT_EQ("{\"uploads\": 1, \"downloads\": 0, \"parts\": [[\"file\", \"1.txt\", \"application/octet-stream\", "
              "1606]], \"query\": \"\"}",
              stats());
    // What went up is the AMR-NB file of the recording: ffmpeg decodes one second of it.
    const std::string uploaded = temp.path() + "/uploaded.amr";
    tt::writeAll(uploaded, fetch(base() + "/upload/1"));
    EXPECT_EQ(8000u, tt::voiceFfmpegDecode(uploaded).size());
}

TEST_F(VoiceLibraryTest, StopOrCancelWithoutRecordingReportsNothing) {
    tt::LogCapture logs;
    // Both calls answer true although there is nothing to stop, so the return value does not tell
    // whether a recording was running.
    EXPECT_TRUE(ParlokitMain::getInstance()->stopRecording());
    EXPECT_TRUE(ParlokitMain::getInstance()->cancelRecording());
    EXPECT_TRUE(logs.contains("不在录音状态，stopRecord直接返回"));
    // Gives a report that might be queued the chance to arrive before the list is checked.
    tessera::Director::getInstance()->getScheduler()->update(0.2f);
    EXPECT_TRUE(reports.empty());
}

TEST_F(VoiceLibraryTest, CancelledRecordingIsDeletedAndNeverUploaded) {
    ASSERT_TRUE(ParlokitMain::getInstance()->startRecording(3, false));
    EXPECT_TRUE(ParlokitMain::getInstance()->cancelRecording());
    EXPECT_EQ(0, SoundObject::sharedInstance()->opstate());
    // The path is still known after the cancel; only the file behind it is gone.
    EXPECT_FALSE(tt::fileExists(SoundObject::sharedInstance()->currentRecordedFileCaf()));
    // The next recording is the only upload and the only result.
    const LibraryReport* upload = recordAndUpload(4);
    ASSERT_NE(nullptr, upload);
    EXPECT_EQ(1, count(25));
    EXPECT_NE(std::string::npos, upload->text.find("\"labelid\":\"4\""));
    EXPECT_NE(std::string::npos, stats().find("\"uploads\": 1,"));
}

TEST_F(VoiceLibraryTest, NoMicrophoneMeansNoRecordingAndStaysIdle) {
    // A path without a file is how the host is told that there is no microphone.
    host::voiceHostSettings().microphone = temp.path() + "/missing.wav";
    EXPECT_FALSE(ParlokitMain::getInstance()->startRecording(1, false));
    EXPECT_EQ(0, SoundObject::sharedInstance()->opstate());
    tessera::Director::getInstance()->getScheduler()->update(0.3f);
    EXPECT_TRUE(reports.empty());
}

TEST_F(VoiceLibraryTest, UploadRepliesReachTheResultAsTheServerSentThem) {
    struct Case {
        const char* mode;
        int error;
        std::string url;  // as it appears inside the JSON
    };
    const std::string p = base();
    // One server answers all cases, so its numbers go on from 1 to 3. The newline and quote cases
    // show that the address is kept as sent and only escaped for JSON. The last two must end in
    // error 1 with an empty text.
    const Case cases[] = {
        {"slow", 0, p + "/voice/1.amr"},
        {"newline", 0, p + "/voice/2.amr\\n"},
        {"quote", 0, p + "/voice/3.amr?name=\\\"a\\\\b\\\""},
        {"badutf8", 1, ""},
        {"fail", 1, ""},
    };
    for (const Case& c : cases) {
        // The mode travels in the upload address itself, so each case needs its own setUploadUrl
        // before it records.
        ParlokitMain::getInstance()->setUploadUrl(base() + "/wangpan.php?mode=" + c.mode, nullptr);
        const LibraryReport* upload = recordAndUpload();
        ASSERT_NE(nullptr, upload) << c.mode;
        EXPECT_EQ(c.error, upload->error) << c.mode;
        if (c.error == 0) {
            // The closing quote and comma belong to the search text, so anything extra after the
            // address would be noticed.
            EXPECT_NE(std::string::npos, upload->text.find("\"url\":\"" + c.url + "\", ")) << upload->text;
        } else {
            EXPECT_EQ("", upload->text) << c.mode;
        }
    }
    // Nobody listening: a failure too.
    ParlokitMain::getInstance()->setUploadUrl("http://127.0.0.1:1/wangpan.php", nullptr);
    const LibraryReport* upload = recordAndUpload();
    ASSERT_NE(nullptr, upload);
    EXPECT_EQ(1, upload->error);
}

TEST_F(VoiceLibraryTest, UploadWithoutNotifyReportsNothing) {
    parlokit::StCallBackInfo request;
    const char bytes[] = "#!AMR\n";
    request.data = bytes;
    // The array has 7 bytes with its terminating zero; only the 6 of the magic are to be sent.
    request.dataLen = 6;
    request.labelId = 3;
    request.duration = 2;
    const std::string url = base() + "/wangpan.php";
    // The last argument decides whether the result is reported. The two requests are otherwise the
    // same, so the single report can only differ through it.
    parlokit::HttpProcess::getInstance()->postFile(url.c_str(), request, {}, false);
    parlokit::HttpProcess::getInstance()->postFile(url.c_str(), request, {}, true);
    // This wait covers only the second request. The first reports nothing, so its arrival has to
    // be read from the server's count below.
    ASSERT_TRUE(tt::voicePumpUntil([&] { return count(25) == 1; }));
    // Both went up; only the second was told.
    ASSERT_TRUE(tt::voicePumpUntil([&] { return stats().find("\"uploads\": 2,") != std::string::npos; }));
    // One more update would bring out a late report of the silent upload.
    tessera::Director::getInstance()->getScheduler()->update(0.1f);
    EXPECT_EQ(1, count(25));
    EXPECT_NE(std::string::npos, last(25)->text.find("\"duration\":\"2\", \"labelid\":\"3\""));
}

TEST_F(VoiceLibraryTest, HttpsEndpointIsVerified) {
    // A server whose self-signed certificate nobody trusts: the upload fails, nothing leaks
    // past the handshake.
    int status = -1;
    const std::string cert = temp.path() + "/cert.pem", key = temp.path() + "/key.pem";
    tt::voiceRun("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
                 "subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + cert + "' 2>/dev/null",
                 &status);
    ASSERT_EQ(0, status);
    // A second server, with TLS switched on, takes the upload in place of the fixture's own.
    tt::LocalServer tls(tt::LocalServer::python("http_test_server.py", {"--tls", cert, key}));
    ASSERT_GT(tls.port(), 0) << tls.output();
    ParlokitMain::getInstance()->setUploadUrl("https://127.0.0.1:" + std::to_string(tls.port()) + "/echo", nullptr);
    const LibraryReport* upload = recordAndUpload();
    ASSERT_NE(nullptr, upload);
    // The failed handshake looks like any other failed upload: error 1 and an empty text.
    EXPECT_EQ(1, upload->error);
    EXPECT_EQ("", upload->text);
}

TEST_F(VoiceLibraryTest, PlayDownloadsCachesDecodesAndPlaysThenPlaysFromTheCache) {
    host::voiceHostSettings().microphone = tt::voiceFixture("speech_short.wav");
    // Puts one recording on the server first, so that there is something at number 1 to play.
    ASSERT_NE(nullptr, recordAndUpload());
    const std::string url = base() + "/voice/1.amr";
    ParlokitMain::getInstance()->startPlayLocalVoice(1, url.c_str());
    // Report 26 tells that the voice has been fetched, and 35 comes later, when playing has ended.
    ASSERT_TRUE(tt::voicePumpUntil([&] { return count(26) == 1; }));
    EXPECT_EQ(0, last(26)->error);
    const std::string dir = SoundObject::voiceDirectory();
    // The cache leads from the address to the decoded .caf file, not to the downloaded .amr,
    // although both stay on disk under the same number.
    EXPECT_EQ(dir + "recordfile_1.caf", SoundObject::sharedInstance()->haveDownloadedurl(url));
    EXPECT_TRUE(tt::fileExists(dir + "recordfile_1.amr"));
    ASSERT_TRUE(tt::voicePumpUntil([&] { return count(35) == 1; }));
    // The player got the decoded WAV: 15 frames of 160 samples.
    const std::vector<std::string> played = host::VoicePlayer::records();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ("play 2400", played.back());
    // Played from the cache: reported before the call returns, no second download.
    const size_t before = reports.size();
    // With the address in the cache, report 26 is added inside the call, so the count is compared
    // without pumping. Report 35 still needs the pump.
    ParlokitMain::getInstance()->startPlayLocalVoice(1, url.c_str());
    ASSERT_EQ(before + 1, reports.size());
    EXPECT_EQ(26, reports.back().command);
    ASSERT_TRUE(tt::voicePumpUntil([&] { return count(35) == 2; }));
    EXPECT_NE(std::string::npos, stats().find("\"downloads\": 1,"));
    // A URL that cannot be fetched reports the failure.
    const std::string missing = base() + "/voice/99.amr";
    ParlokitMain::getInstance()->startPlayLocalVoice(1, missing.c_str());
    // Two reports 26 came from the two playbacks, so the failure is the third.
    ASSERT_TRUE(tt::voicePumpUntil([&] { return count(26) == 3; }));
    EXPECT_EQ(1, last(26)->error);
}

TEST_F(VoiceLibraryTest, WhatWasPlayedReachesTheDevice) {
    host::voiceHostSettings().microphone = tt::voiceFixture("speech_short.wav");
    ASSERT_NE(nullptr, recordAndUpload());
    const std::string url = base() + "/voice/1.amr";
    ParlokitMain::getInstance()->startPlayLocalVoice(1, url.c_str());
    ASSERT_TRUE(tt::voicePumpUntil([&] { return count(35) == 1; }));
    // The device closes with the player, on OpenAL's own thread; once closed, its wave file
    // holds the sound at 44.1 kHz stereo.
    std::vector<int16_t> device;
    // The result of the wait is not used: on a timeout, device holds the last reading and the
    // assertion below reports its size.
    tt::voicePumpUntil([&] {
        device = tt::voiceSamples(libraryWaveFile());
        return device.size() > 20000u;
    });
    // 2400 samples at 8 kHz last 0.3 s, which is 13230 frames at 44.1 kHz or 26460 values with
    // both channels counted. 20000 leaves room below that.
    ASSERT_GT(device.size(), 20000u);
    EXPECT_GT(tt::voiceRms(device), 500.0);
}

TEST_F(VoiceLibraryTest, PlaybackIsRefusedWhileRecording) {
    ASSERT_TRUE(ParlokitMain::getInstance()->startRecording(1, false));
    const std::vector<char> wav = {'R'};
    // The data pointer is valid here, so the refusal comes from the recording state. After the
    // cancel, the null pointer is the reason.
    EXPECT_FALSE(SoundObject::sharedInstance()->beginPlay(&wav));
    SoundObject::sharedInstance()->cancelRecord();
    EXPECT_FALSE(SoundObject::sharedInstance()->beginPlay(nullptr));
}

TEST_F(VoiceLibraryTest, CacheFilesAreNumberedAndOnlyTheLibraryDirectoryIsCleared) {
    SoundObject* sound = SoundObject::sharedInstance();
    std::string first, second, untouched = "unchanged";
    // Each new address takes the next number, and the full path comes back through the last
    // argument.
    EXPECT_TRUE(sound->saveCacheToDiskFile("u1", {'a'}, &first));
    EXPECT_TRUE(sound->saveCacheToDiskFile("u2", {'b'}, &second));
    const std::string dir = SoundObject::voiceDirectory();
    EXPECT_EQ(dir + "recordfile_1.amr", first);
    EXPECT_EQ(dir + "recordfile_2.amr", second);
    // A cached URL: true, the out path untouched, no new file.
    tt::writeAll(dir + "recordfile_1.caf", "x");
    SoundObject::sharedInstance()->transferAmrToPcmFile("", "u1");
    // Enter u1 in the cache by decoding a real file.
    tt::writeAll(first, "#!AMR\n");
    // A file with nothing but the magic still decodes to one frame, so the conversion succeeds and
    // u1 enters the cache under its .caf path.
    EXPECT_EQ(dir + "recordfile_1.caf", sound->transferAmrToPcmFile(first, "u1"));
    // As u1 is cached now, the new bytes are ignored: the call answers true, but the caller gets
    // no path from it.
    EXPECT_TRUE(sound->saveCacheToDiskFile("u1", {'c'}, &untouched));
    EXPECT_EQ("unchanged", untouched);
    // The counter holds the next free number. Two files were written, and the third save did not
    // use one up.
    EXPECT_EQ(3, sound->uniquefileid());
    // Files of others in the host's temporary directory survive; the library's go.
    tt::writeAll(temp.path() + "/someone.amr", "keep");
    tt::writeAll(temp.path() + "/someone.caf", "keep");
    tt::writeAll(dir + "old.caf", "old");
    tt::writeAll(dir + "notes.txt", "keep");
    // Clearing removes .amr and .caf files in the library's directory, even old.caf, which it
    // never numbered, and forgets the cached addresses. Other extensions and other directories are
    // left alone.
    sound->clearAllCachedFile();
    EXPECT_TRUE(sound->haveDownloadedurl("u1").empty());
    EXPECT_FALSE(tt::fileExists(first));
    EXPECT_FALSE(tt::fileExists(dir + "recordfile_1.caf"));
    EXPECT_FALSE(tt::fileExists(dir + "old.caf"));
    EXPECT_TRUE(tt::fileExists(dir + "notes.txt"));
    EXPECT_TRUE(tt::fileExists(temp.path() + "/someone.amr"));
    EXPECT_TRUE(tt::fileExists(temp.path() + "/someone.caf"));
}

TEST_F(VoiceLibraryTest, DecodedNameChangesTheExtensionOnly) {
    // "amr" inside a directory name stays.
    const std::string dir = temp.path() + "/amr.amrdir";
    tt::writeAll(dir + "/clip.amr", "#!AMR\n");
    // The letters amr occur three times in the path, and only the last, the real extension, may
    // become caf.
    EXPECT_EQ(dir + "/clip.caf", SoundObject::sharedInstance()->transferAmrToPcmFile(dir + "/clip.amr", "u"));
    EXPECT_TRUE(tt::fileExists(dir + "/clip.caf"));
}

TEST_F(VoiceLibraryTest, TranslatedRecordingIsFedInTenPartsAndItsTextReported) {
    const LibraryReport* upload = nullptr;
    // The second argument asks for the recording to be recognised as well; the normal upload still
    // takes place and is reported.
    ASSERT_TRUE(ParlokitMain::getInstance()->startRecording(5, true));
    ParlokitMain::getInstance()->stopRecording();
    host::speech::SpeechListener& recognizer = host::speech::SpeechListener::sharedRecognizer();
    // Feeding has to be over before the records are compared, so the test waits for the
    // recogniser's stop.
    ASSERT_TRUE(recognizer.waitForStops(1, 10.0));
    ASSERT_TRUE(tt::voicePumpUntil([&] { return count(25) == 1; }));
    upload = last(25);
    EXPECT_EQ(0, upload->error);
    // The whole CAF file, header included: 4096 + 16000 bytes in ten parts.
    std::vector<std::string> expected = {"start"};
    // 20096 / 10 = 2009 with 6 left over. Nine parts have 2009 bytes and the last takes the rest,
    // 2015.
    for (int i = 0; i < 9; ++i) expected.push_back("write 2009 1");
    expected.push_back("write 2015 1");
    expected.push_back("stop");
    std::vector<std::string> feeding;
    for (const std::string& line : recognizer.records()) {
        // Parameter lines are left out of the comparison, so the order in which they are set does
        // not matter here.
        if (line.rfind("param", 0) != 0) feeding.push_back(line);
    }
    EXPECT_EQ(expected, feeding);
    EXPECT_EQ("iat", recognizer.parameter(host::speech::kParamDomain));
    EXPECT_EQ("8000", recognizer.parameter(host::speech::kParamSampleRate));
    EXPECT_EQ("-1", recognizer.parameter(host::speech::kParamAudioSource));
    // The false says that more results will follow. The words of all candidates are joined, so
    // this one adds both 你 and 您.
    recognizer.deliverResults({{"{\"ws\":[{\"cw\":[{\"w\":\"你\",\"sc\":0},{\"w\":\"您\",\"sc\":0}]}]}"}}, false);
    recognizer.deliverError(10118, "no speech");
    // Neither a partial result nor the error produces a report, and the error does not discard the
    // text collected so far.
    EXPECT_EQ(0, count(37));
    // One JSON text arrives in two keys and can only be read once they are put together. The true
    // marks the last result, which sends the collected text with the label of the recording.
    recognizer.deliverResults({{"{\"ws\":[{\"cw\":[{\"w\":\"好\"}]},", "{\"cw\":[{\"w\":\"\\\"\"}]}]}"}}, true);
    ASSERT_EQ(1, count(37));
    EXPECT_EQ("{\"isok\":\"true\", \"content\":\"你您好\\\"\", \"labelid\":\"5\"}", last(37)->text);
}

TEST_F(VoiceLibraryTest, FeederOfShortDataAndOfARefusedWrite) {
    host::speech::SpeechListener& recognizer = host::speech::SpeechListener::sharedRecognizer();
    parlokit::SoundRecognize* recognize = SoundObject::sharedInstance()->soundRecognize();
    const std::vector<char> shortData = {1, 2, 3, 4, 5};
    recognize->parseSoundData(&shortData);
    ASSERT_TRUE(recognizer.waitForStops(1, 10.0));
    std::vector<std::string> writes;
    for (const std::string& line : recognizer.records()) {
        if (line.rfind("write", 0) == 0) writes.push_back(line);
    }
    // 5 / 10 is 0, so nine writes are empty and the last one carries all five bytes. Short data
    // still makes ten writes.
    std::vector<std::string> expected(9, "write 0 1");
    expected.push_back("write 5 1");
    EXPECT_EQ(expected, writes);
    // Clears the records and the count of stops; otherwise the next wait would be satisfied by the
    // stop of the first feed.
    recognizer.reset();
    // The count starts at 0, so two writes of 10 bytes pass and the third is refused, recorded
    // with a 0 at its end. Feeding breaks off there, but the recogniser is still stopped.
    recognizer.refuseWrite(2);
    const std::vector<char> data(100, 7);
    recognize->parseSoundData(&data);
    ASSERT_TRUE(recognizer.waitForStops(1, 10.0));
    EXPECT_EQ((std::vector<std::string>{"start", "write 10 1", "write 10 1", "write 10 0", "stop"}),
              recognizer.records());
    // A missing file feeds nothing.
    recognizer.reset();
    recognize->parseSoundPcmFile(temp.path() + "/missing.caf");
    // Not even a start is recorded, so the file is looked at before the recogniser is touched.
    EXPECT_TRUE(recognizer.records().empty());
}

TEST(VoiceRecognitionReader, ReadsWordsScoresAndGrammarLines) {
    const parlokit::RecognitionResultReader* reader = parlokit::RecognitionResultReader::shareInstance();
    const std::string json = "{\"ws\":[{\"cw\":[{\"w\":\"a\",\"sc\":5},{\"w\":\"b\",\"sc\":7}]},{\"cw\":[{\"w\":\"c\"}]}]}";
    EXPECT_EQ("abc", reader->getResultFromJson(json));
    // The grammar form gives every candidate its own line with its score. Where sc is missing, the
    // text (null) stands in its place.
    EXPECT_EQ("a 置信度:5\nb 置信度:7\nc 置信度:(null)\n", reader->getResultFromABNFJson(json));
    EXPECT_EQ("", reader->getResultFromJson("[{\"ws\":[]}]"));  // a root array is not unwrapped
    // Text that ends too early and an object without words both give an empty string instead of an
    // error.
    EXPECT_EQ("", reader->getResultFromJson("{\"ws\":"));
    EXPECT_EQ("", reader->getResultFromJson("{}"));
    // From each line only input and confidence are used. The middle line has neither and is
    // skipped without ending the reading.
    const std::string asr = "id= 1 name=x confidence=80 grammar=g input=hello\n"
                            "no fields here\n"
                            "confidence=60 grammar=g input=world\n";
    EXPECT_EQ("hello 置信度80\nworld 置信度60\n", reader->getResultFormAsr(asr));
    // A single nomatch makes the whole result empty, even though good lines came before it.
    EXPECT_EQ("", reader->getResultFormAsr(asr + "id= nomatch name=y confidence=1 grammar=g input=z\n"));
    // The recogniser's text comes from outside: nested 200,000 deep it reads without recursion.
    const std::string deep = "{\"ws\":[{\"cw\":[{\"w\":\"a\",\"x\":" + std::string(200000, '[') +
                             std::string(200000, ']') + "}]}]}";
    // The deep nesting hangs on the key x, which the reader does not use, so the word beside it
    // must still come out.
    EXPECT_EQ("a", reader->getResultFromJson(deep));
}

TEST(VoiceSetup, SpeechClientSetUpOnlyWithAnId) {
    // Setup records are kept by the host, so those of earlier tests have to go before they are
    // counted.
    host::speech::resetSpeechHost();
    // A null id stores the address but leaves the speech client alone. A call with an id adds a
    // setup record each time, so a repeated call sets it up again.
    ParlokitMain::getInstance()->setUploadUrl("http://a/wangpan.php", nullptr);
    EXPECT_TRUE(host::speech::setupRecords().empty());
    ParlokitMain::getInstance()->setUploadUrl("http://a/wangpan.php", "");
    ParlokitMain::getInstance()->setUploadUrl("http://a/wangpan.php", "5f1e");
    EXPECT_EQ((std::vector<std::string>{"setup appid=,timeout=200000", "setup appid=5f1e,timeout=200000"}),
              host::speech::setupRecords());
    EXPECT_EQ("http://a/wangpan.php", ParlokitMain::getInstance()->uploadUrl());
}

TEST(VoiceHttp, MultipartBodyHoldsTheFieldsThenTheOneFilePart) {
    const std::map<std::string, std::string> params = {{"k", "v"}};
    // The boundary is passed in, which keeps the expected text fixed. Fields come first, then the
    // file part, and the closing line ends with two more dashes.
    const std::vector<char> body = parlokit::CmdHandler::multipartBody("B", &params, {'x', 'y'});
    EXPECT_EQ("--B\r\nContent-Disposition: form-data; name=\"k\"\r\n\r\nv\r\n"
              "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"1.txt\"\r\n"
              "Content-Type: application/octet-stream\r\n\r\nxy\r\n--B--\r\n",
              std::string(body.begin(), body.end()));
    const std::vector<char> bare = parlokit::CmdHandler::multipartBody("B", nullptr, {});
    // Without fields the file part has to begin at offset 0, even when there are no data bytes to
    // send.
    EXPECT_EQ(0, std::string(bare.begin(), bare.end()).find("--B\r\nContent-Disposition: form-data; name=\"file\""));
}
