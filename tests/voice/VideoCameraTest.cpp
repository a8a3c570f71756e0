/*
 * Drives the camera picker, its video export and upload path, and the location helper against a
 * host capture layer that records calls as text lines. A test delivers a pick, an export result or
 * a location by hand, then compares those lines. Tests that upload or download also use a local
 * Python server and a temporary directory; their results come through the ParlokitMain callback
 * into reports, and waitFor pumps until a given command number has arrived. Records, host settings
 * and the callback are shared by all tests of the process, so the fixture sets them up and puts
 * them back around each of its tests.
 */
#include <gtest/gtest.h>

#include <regex>

#include "VoiceTestSupport.h"
#include "support/LocalServer.h"
#include "support/LogCapture.h"
#include "tessera/platform/TSUserDefault.h"
#include "tessera/platform/host/TSHostCapture.h"
#include "tessera/platform/host/TSHostPaths.h"
#include "tessera/platform/host/TSHostVoice.h"
#include "tessera/voice/TSParlokitMain.h"
#include "tessera/voice/TSSoundObject.h"
#include "tessera/voice/TSVideoCamera.h"

namespace parlokit = tessera::parlokit;
namespace capture = tessera::host::capture;
namespace tt = tessera::testing;
using parlokit::VideoCamera;

namespace {

struct CaptureReport {
    int command;
    int error;
    std::string text;
};

// Looks for a whole line, in any position, so it proves that a call happened but not its order or
// how often.
bool captureRecorded(const std::string& line) {
    for (const std::string& r : capture::records()) {
        if (r == line) return true;
    }
    return false;
}

class VideoCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(server.port(), 0) << server.output();
        tessera::host::setTemporaryDirectory(temp.path());
        tessera::host::voiceHostSettings().imageUploadUrl = base() + "/wangpan.php";
        capture::reset();
        // The callback holds this fixture's address, so TearDown has to remove it before reports
        // is destroyed.
        parlokit::ParlokitMain::getInstance()->setResponseCallback(
            [this](parlokit::SdkResponseCmd c, parlokit::SdkErrorCode e, const std::string& t) {
                reports.push_back({c, e, t});
            });
    }
    void TearDown() override {
        parlokit::ParlokitMain::getInstance()->setResponseCallback(nullptr);
        tessera::host::voiceHostSettings() = tessera::host::VoiceHostSettings();
        tessera::host::setTemporaryDirectory("");
        capture::reset();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(server.port()); }
    // A report that is already in the list satisfies the wait at once. A test waiting twice for
    // the same command must clear reports in between.
    bool waitFor(int command) {
        return tt::voicePumpUntil([&] {
            for (const CaptureReport& r : reports) {
                if (r.command == command) return true;
            }
            return false;
        });
    }
    // 8 x 4 pixels need 32 RGBA groups, 128 bytes in all. The size and the orientation 3 come back
    // in the record "album image 8x4 3".
    static capture::PickedImage redImage() {
        capture::PickedImage image;
        image.width = 8;
        image.height = 4;
        image.orientation = 3;
        for (int i = 0; i < 32; ++i) image.rgba.insert(image.rgba.end(), {220, 30, 30, 255});
        return image;
    }

    tt::TempDir temp{"voice-capture"};
    tt::LocalServer server{{"/usr/bin/python3", "-u", "-B", std::string(TESSERA_TEST_FIXTURES) + "/../voice_server.py"}};
    std::vector<CaptureReport> reports;
};

} // namespace

TEST(VideoCameraNames, LibraryPhotoAndTimeStampNames) {
    // The name is built from the query: id 99EF-12 and ext JPG give 99EF-12.JPG. Text without such
    // a query is returned unchanged.
    EXPECT_EQ("99EF-12.JPG", VideoCamera::getFileName("assets-library://asset/asset.JPG?id=99EF-12&ext=JPG"));
    EXPECT_EQ("plain", VideoCamera::getFileName("plain"));
    const std::regex stamp("[A-Z][a-z]{2}-[0-9]{1,2}-[0-9]{1,2}-[0-9]{1,2}-[0-9]{1,2}-[0-9]+\\.png");
    EXPECT_TRUE(std::regex_match(VideoCamera::timeStampAsString(), stamp)) << VideoCamera::timeStampAsString();
}

TEST(VideoCameraModes, EachModeChoosesItsSource) {
    struct Case {
        uint64_t mode;
        std::vector<std::string> records;
    };
    // Mode 2 shares source 1 with mode 1 and adds a media type filter. A mode outside the known
    // ones, here 7, leaves no record at all.
    const Case cases[] = {
        {0, {"picker source 0"}},
        {1, {"picker source 1"}},
        {2, {"picker source 1", "picker mediaTypes public.movie"}},
        {7, {}},
    };
    for (const Case& c : cases) {
        // The whole record list is compared below, so lines of the previous mode must not remain
        // in it.
        capture::reset();
        VideoCamera camera;
        camera.setCameraMode(c.mode);
        camera.viewDidLoad();
        EXPECT_EQ(c.records, capture::records()) << c.mode;
        EXPECT_TRUE(camera.allowsEditing());
        EXPECT_FALSE(camera.isCamera());
    }
}

TEST_F(VideoCameraTest, PickedPhotoIsSavedAsJpegInItsFolderAndUploaded) {
    VideoCamera camera;
    camera.setUid(42);
    camera.setItype(1);
    camera.viewDidLoad();
    camera.startCamera();
    capture::PickedMediaInfo info;
    info.mediaType = "public.image";
    info.hasEditedImage = true;
    info.editedImage = redImage();
    info.referenceUrl = "assets-library://asset/asset.JPG?id=AB12&ext=JPG";
    // The pick is handled inside this call: the dismissal, the album copy, the stored name and the
    // JPEG file are all checked before anything is pumped. Only the upload result needs waitFor.
    camera.deliverPick(info);
    EXPECT_TRUE(captureRecorded("picker dismiss 1"));
    EXPECT_TRUE(captureRecorded("album image 8x4 3"));
    EXPECT_FALSE(camera.isCamera());
    EXPECT_EQ("AB12.JPG", tessera::UserDefault::getInstance()->getStringForKey("fileName"));
    // The picture folder exists, so the copy is kept.
    const std::string path = VideoCamera::pictureDirectory() + "AB12.JPG";
    const std::string jpeg = tt::readAll(path);
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ("\xFF\xD8\xFF", jpeg.substr(0, 3));
    ASSERT_TRUE(waitFor(32));
    // The server numbers uploads from 1 and answers with an .amr name even for a picture, so the
    // extension in the URL says nothing about the content.
    const std::string url = base() + "/voice/1.amr";
    EXPECT_EQ("{\"isok\":\"true\", \"url\":\"" + url + "\", \"filepath\":\"" + path + "\", \"uid\":\"42\", \"itype\":\"1\"}",
              reports.back().text);
    // Reads the upload back from the server and compares it byte for byte with the file on disk,
    // which shows that the kept copy and the sent data are the same.
    EXPECT_EQ(jpeg, tt::voiceRun("/usr/bin/python3 -c \"import sys,urllib.request;sys.stdout.buffer.write("
                                 "urllib.request.urlopen('" + base() + "/upload/1').read())\""));
}

TEST_F(VideoCameraTest, PickedVideoIsExportedThenUploadedButNotSavedToTheAlbum) {
    VideoCamera camera;
    camera.setUid(5);
    camera.setItype(2);
    camera.viewDidLoad();
    capture::PickedMediaInfo info;
    info.mediaType = "public.movie";
    info.mediaUrl = "file:///picked/movie.mov";
    camera.deliverPick(info);
    EXPECT_EQ("file:///picked/movie.mov", camera.targetURL());
    EXPECT_FALSE(captureRecorded("album video file:///picked/movie.mov"));
    EXPECT_TRUE(captureRecorded("waiting Waiting.. 140,80,270,120"));
    const std::string mp4 = camera.mp4FullPath();
    EXPECT_TRUE(std::regex_search(mp4, std::regex("/output-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{2}:[0-9]{2}:[0-9]{2}\\.mp4$")));
    // The export is only requested at this point. Its target is the path that mp4FullPath
    // returned, and the later report must carry the same path.
    EXPECT_TRUE(captureRecorded("export AVAssetExportPresetMediumQuality " + mp4 + " public.mpeg-4 0"));
    // Stands for the exporter finishing. Before this call there is nothing to upload; afterwards
    // the waiting box goes away and the upload runs.
    ASSERT_TRUE(capture::ExportSession::finishExport(capture::EXPORT_COMPLETED, "", "mp4 bytes"));
    EXPECT_TRUE(captureRecorded("waiting dismiss 0"));
    ASSERT_TRUE(waitFor(32));
    EXPECT_EQ(0, reports.back().error);
    EXPECT_NE(std::string::npos, reports.back().text.find("\"filepath\":\"" + mp4 + "\""));
}

TEST_F(VideoCameraTest, ExportThatCannotRunOrFailsUploadsNothing) {
    tt::LogCapture logs;
    VideoCamera camera;
    // Without the medium quality preset encodeVideo shows an alert and starts no session, which is
    // why finishExport has nothing to finish and returns false.
    capture::captureSettings().exportPresets = {"AVAssetExportPresetLowQuality"};
    camera.encodeVideo("file:///a.mov");
    EXPECT_TRUE(captureRecorded("alert Error|AVAsset doesn't support mp4 quality|OK"));
    EXPECT_FALSE(capture::ExportSession::finishExport(capture::EXPORT_COMPLETED, "", "x"));
    capture::captureSettings().exportPresets = {capture::kExportPresetMediumQuality};
    camera.encodeVideo("file:///a.mov");
    // A failed export shows the exporter's own message in an alert, whereas a cancelled one only
    // writes to the log.
    ASSERT_TRUE(capture::ExportSession::finishExport(capture::EXPORT_FAILED, "disk full", ""));
    EXPECT_TRUE(captureRecorded("alert Error|disk full|OK"));
    camera.encodeVideo("file:///a.mov");
    ASSERT_TRUE(capture::ExportSession::finishExport(capture::EXPORT_CANCELLED, "", ""));
    EXPECT_TRUE(logs.contains("Export canceled"));
    // One update lets a queued report arrive; without it the check for an empty list could pass
    // too early.
    tessera::Director::getInstance()->getScheduler()->update(0.1f);
    EXPECT_TRUE(reports.empty());
    // Cancelling the picker.
    camera.viewDidLoad();
    camera.startCamera();
    camera.deliverCancel();
    EXPECT_FALSE(camera.isCamera());
    EXPECT_TRUE(logs.contains("Cancle it"));
}

TEST_F(VideoCameraTest, DownloadedImageIsSavedAndReported) {
    // Upload an image first so the server has something to serve.
    VideoCamera camera;
    camera.uploadImgData({'i', 'm', 'g'}, "/x/name.png");
    ASSERT_TRUE(waitFor(32));
    // The uid 8 and itype 3 given here come back unchanged in the report. The file name is chosen
    // by the library, so the test takes it from the JSON with a pattern.
    VideoCamera::downloadImgData(base() + "/voice/1.amr", 8, 3);
    ASSERT_TRUE(waitFor(33));
    const CaptureReport done = reports.back();
    EXPECT_EQ(0, done.error);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(done.text, match, std::regex("\"filepath\":\"([^\"]+)\", \"uid\":\"8\", \"itype\":\"3\"")));
    EXPECT_EQ("img", tt::readAll(match[1]));
    // Needed because the first download's report 33 would end the next wait at once.
    reports.clear();
    // Nothing was uploaded under number 77, so the download fails with error 1 and an empty text.
    VideoCamera::downloadImgData(base() + "/voice/77.amr", 8, 3);
    ASSERT_TRUE(waitFor(33));
    EXPECT_EQ(1, reports.back().error);
    EXPECT_EQ("", reports.back().text);
}

TEST(LocationHelperTest, FirstUsableLocationIsNamedOnce) {
    capture::reset();
    tt::LogCapture logs;
    parlokit::LocationHelper helper;
    std::vector<std::string> places;
    helper.requestCurrentEarthPosition([&](const std::string& text) { places.push_back(text); });
    EXPECT_TRUE(helper.locationManager().isUpdating());
    // The third value is the accuracy. A negative one makes the location unusable, so updating
    // goes on and no geocoding starts.
    helper.locationManager().deliverLocations({{116.4, 39.9, -1}});
    EXPECT_TRUE(helper.locationManager().isUpdating());  // ignored, still updating
    // Two locations arrive together and the first usable one wins: updating stops and only
    // 116.4,39.9 is geocoded.
    helper.locationManager().deliverLocations({{116.4, 39.9, 65}, {1, 2, 5}});
    EXPECT_FALSE(helper.locationManager().isUpdating());
    EXPECT_EQ((std::vector<std::string>{"location accuracy -1 1000", "location start", "location stop",
                                        "geocode 116.4,39.9"}),
              capture::records());
    // Of the two place names the first is used. Its quotes are escaped for JSON, and the
    // coordinates get six decimals, so 116.4 becomes 116.400000.
    ASSERT_TRUE(capture::Geocoder::finishGeocode({"Wangfujing \"Street\"", "other"}));
    ASSERT_EQ(1u, places.size());
    EXPECT_EQ("\"x\":\"116.400000\",\"y\":\"39.900000\",\"posinfo\":\"Wangfujing \\\"Street\\\"\"", places[0]);
    // An error arriving after the answer is logged but does not call the callback a second time.
    helper.locationManager().deliverError("denied");
    EXPECT_TRUE(logs.contains("定位出现错误!"));
    EXPECT_EQ(1u, places.size());
}
