/*
 * Carries a picked photo or video from the picker to the upload server, fetches images back from
 * it, and answers requests for the device's position. A picked image is compressed, saved and
 * posted within the picker callback. A picked video is first exported to MP4 asynchronously, and
 * the finished file is read and posted by convertFinish(), queued on the main thread. Uploads and
 * downloads report their result to ParlokitMain with the uid and type they were started with. A
 * position request stores its block, waits for a usable location, and hands the block a JSON
 * fragment once the place name is known.
 */
#include "tessera/voice/TSVideoCamera.h"

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/platform/TSUserDefault.h"
#include "tessera/platform/host/TSHostPaths.h"
#include "tessera/platform/host/TSHostShell.h"
#include "tessera/voice/TSCmdHandler.h"
#include "tessera/voice/TSParlokitMain.h"
#include "tessera/voice/TSSoundObject.h"

namespace tessera {
namespace parlokit {

namespace {

// The waiting alert's size: its indicator sits at (140, 80) inside it.
constexpr float kVideoCameraAlertWidth = 270.0f;
constexpr float kVideoCameraAlertHeight = 120.0f;

// Formats the current local time. localtime_r() fills a struct owned by this call, so concurrent
// callers don't share a result. The formatted text and its terminator have to fit in 64 bytes,
// which bounds the formats that may be passed.
std::string videoCameraDate(const char* format) {
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char text[64];
    strftime(text, sizeof text, format, &local);
    return text;
}

} // namespace

std::string VideoCamera::pictureDirectory() {
    // The folder is made before anything is saved in it, so captured images can be kept.
    const std::string dir = SoundObject::voiceDirectory() + "picture";
    // The result is ignored because mkdir() also fails when the folder already exists, which is
    // the usual case after the first call. It makes one level, so the voice directory itself must
    // already be there.
    mkdir(dir.c_str(), 0700);
    return dir + "/";
}

// Reads _mode, so setCameraMode() has to come before it, and clears _isCamera, so startCamera()
// has to come after it. A mode outside the three handled values leaves the source type unchanged.
void VideoCamera::viewDidLoad() {
    _targetURL.clear();
    _isCamera = false;
    setAllowsEditing(true);
    setPickerDelegate(this);
    if (_mode == MODE_LIBRARY) {
        setSourceType(host::capture::PICKER_SOURCE_LIBRARY);
    } else if (_mode == MODE_CAMERA) {
        setSourceType(host::capture::PICKER_SOURCE_CAMERA);
    } else if (_mode == MODE_CAMERA_ONE_TYPE) {
        setSourceType(host::capture::PICKER_SOURCE_CAMERA);
        const std::vector<std::string> types = availableMediaTypes(host::capture::PICKER_SOURCE_CAMERA);
        // The second listed type becomes the sole choice; the size check keeps the index in range,
        // and a shorter list leaves the picker's types as they were.
        if (types.size() > 1) setMediaTypes({types[1]});
    }
}

// Returns a copy made under the lock, so the caller's string stays valid when a later
// encodeVideo() replaces the member.
std::string VideoCamera::mp4FullPath() const {
    std::lock_guard<std::mutex> lock(_mp4Mutex);
    return _mp4FullPath;
}

void VideoCamera::imagePickerDidFinishPicking(const host::capture::PickedMediaInfo& info) {
    dismiss(true);
    log("info = %s", info.mediaType.c_str());
    if (info.mediaType == "public.movie") {
        _targetURL = info.mediaUrl;
        // A library pick already has its place there, so just a fresh capture is copied to the
        // album. _isCamera is therefore cleared after this test, not before.
        if (_isCamera) host::capture::album::writeVideo(_targetURL);
        encodeVideo(_targetURL);
        _isCamera = false;
    } else if (info.mediaType == "public.image") {
        // An image without a reference URL has no name to derive, so it gets a time stamp name.
        const std::string name = !info.referenceUrl.empty() ? getFileName(info.referenceUrl) : timeStampAsString();
        UserDefault::getInstance()->setStringForKey("fileName", name);
        if (_isCamera) host::capture::album::writeImage(info.editedImage, info.editedImage.orientation);
        const std::vector<unsigned char> jpeg = host::capture::jpegRepresentation(info.editedImage, 0.3);
        const std::vector<char> data(jpeg.begin(), jpeg.end());
        const std::string path = pictureDirectory() + name;
        saveImg(data, path);
        // Posts the bytes held in memory rather than rereading the file, so the upload doesn't
        // depend on the save having worked. The path goes along as the name that ParlokitMain gets
        // back.
        uploadImgData(data, path);
        _isCamera = false;
    } else {
        log("Error media type");
    }
}

void VideoCamera::imagePickerDidCancel() {
    log("Cancle it");
    _isCamera = false;
    dismiss(true);
}

// Starts the export and returns before it ends. The handler captures this, so the object must
// outlive the export. Without the medium quality preset the user sees an alert and no path or
// session is changed.
void VideoCamera::encodeVideo(const std::string& url) {
    const std::vector<std::string> presets = host::capture::ExportSession::exportPresetsCompatibleWithAsset(url);
    bool supported = false;
    for (const std::string& preset : presets) supported = supported || preset == host::capture::kExportPresetMediumQuality;
    if (!supported) {
        host::capture::showAlert("Error", "AVAsset doesn't support mp4 quality", "OK");
        return;
    }
    host::capture::showWaitingAlert("Waiting..", 140, 80, kVideoCameraAlertWidth, kVideoCameraAlertHeight);
    const std::string path = SoundObject::voiceDirectory() + "output-" + videoCameraDate("%Y-%m-%d-%H:%M:%S") + ".mp4";
    {
        // The path is stored before the export starts because convertFinish() reads it back
        // through mp4FullPath(). The lock covers just this assignment.
        std::lock_guard<std::mutex> lock(_mp4Mutex);
        _mp4FullPath = path;
    }
    // The member keeps the session alive after this function returns; reset() destroys the session
    // of an earlier call.
    _export.reset(new host::capture::ExportSession(url, host::capture::kExportPresetMediumQuality));
    _export->setOutputPath(path);
    _export->setOutputFileType(host::capture::kFileTypeMPEG4);
    _export->setShouldOptimizeForNetworkUse(false);
    _export->exportAsynchronously([this](host::capture::ExportStatus status, const std::string& error) {
        switch (status) {
        case host::capture::EXPORT_COMPLETED:
            log("Successful!");
            host::capture::dismissWaitingAlert(false);
            EngineServices::getInstance()->getScheduler()->performFunctionInMainThread([this] { convertFinish(); });
            break;
        case host::capture::EXPORT_FAILED:
            host::capture::dismissWaitingAlert(true);
            host::capture::showAlert("Error", error, "OK");
            break;
        case host::capture::EXPORT_CANCELLED:
            log("Export canceled");
            host::capture::dismissWaitingAlert(true);
            break;
        default:
            break;
        }
    });
}

void VideoCamera::convertFinish() {
    const std::string path = mp4FullPath();
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that cannot be opened gives an empty vector, which uploadImgData() drops
    // without posting.
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uploadImgData(data, path);
}

void VideoCamera::uploadImgData(const std::vector<char>& data, const std::string& filename) {
    if (data.empty()) return;
    const std::map<std::string, std::string> params;
    const unsigned uid = static_cast<unsigned>(_uid);
    // Both values are copied now, so the reply is reported for the user and type set when the
    // upload began, even if the setters run meanwhile. The callback doesn't capture this and can
    // run after the camera object is gone.
    const int itype = static_cast<int>(_itype);
    CmdHandler::sharedInstance()->postFile(imageUploadUrl(), &params, data,
                                           [uid, itype, filename](const std::string* reply) {
                                               if (reply != nullptr) {
                                                   log("%s", reply->c_str());
                                                   ParlokitMain::getInstance()->onImageUploadOver(true, uid, itype,
                                                                                                  filename, *reply);
                                               } else {
                                                   log("上传失败");
                                                   ParlokitMain::getInstance()->onImageUploadOver(false, uid, itype,
                                                                                                  filename, "");
                                               }
                                           });
}

void VideoCamera::getPreViewImg(const std::string& url) {
    // The picture at time 0; nothing saves a single image, so it is kept for the caller.
    _preview = host::capture::copyImageAtTime(url, 0, 600, true);
}

// For "a?id=AB12&ext=JPG" the marks are found at 1 and 9, so 9 - 1 - 4 = 4 characters give "AB12"
// and the result is "AB12.JPG". A URL lacking either mark, or having them in reverse order, is
// returned whole.
std::string VideoCamera::getFileName(const std::string& referenceUrl) {
    const size_t id = referenceUrl.find("?id=");
    const size_t ext = referenceUrl.find("&ext=");
    if (id == std::string::npos || ext == std::string::npos || ext < id) return referenceUrl;
    return referenceUrl.substr(id + 4, ext - id - 4) + "." + referenceUrl.substr(ext + 5);
}

// Empty data creates no file. The outcome is logged but not returned, so callers continue the same
// way in both cases.
void VideoCamera::saveImg(const std::vector<char>& data, const std::string& path) {
    log("save Image to disk");
    if (data.empty()) return;
    if (host::writeFileAtomically(path, data.data(), data.size())) {
        log("图片写入磁盘成功");
    } else {
        log("图片写入磁盘失败");
    }
}

std::string VideoCamera::timeStampAsString() {
    // The hour is on a 12-hour clock without leading zeros, so 09:05:07 and 21:05:07 both give
    // "9-5-7". The random number is what tells such names apart, as well as names made within one
    // second.
    return videoCameraDate("%b-%-d-%-I-%-M-%-S") + "-" + std::to_string(rand()) + ".png";
}

void VideoCamera::downloadImgData(const std::string& url, unsigned uid, int type) {
    CmdHandler::sharedInstance()->getFile(url, nullptr, [uid, type](const std::vector<char>* data) {
        if (data != nullptr) {
            log("下载成功");
            // The name is made when the data arrives, and the file is written before ParlokitMain
            // is told its path.
            const std::string path = SoundObject::voiceDirectory() + timeStampAsString();
            saveImg(*data, path);
            ParlokitMain::getInstance()->onImageDownloadOver(true, uid, type, path);
        } else {
            log("下载失败");
            ParlokitMain::getInstance()->onImageDownloadOver(false, uid, type, "");
        }
    });
}

void VideoCamera::receivedListing() { log("listing"); }
void VideoCamera::downloadFinished() { log("finish"); }
void VideoCamera::progressAtPercent() { log("percent"); }

void VideoCamera::dataUploadFinished(const std::string& info) {
    log("data upload finish,%s", info.c_str());
    host::capture::record("remove subview 10086");
}

// ---- LocationHelper ----

LocationHelper::LocationHelper() {
    _locationManager.setDelegate(this);
    _locationManager.setAccuracy(host::capture::kLocationAccuracyBest, 1000.0);
}

// The block is stored before updates start, so a location that comes at once finds it. A new
// request replaces a block still waiting, which is then not called for the earlier request.
void LocationHelper::requestCurrentEarthPosition(const PositionBlock& block) {
    _block = block;
    _locationManager.startUpdatingLocation();
}

void LocationHelper::didUpdateLocations(const std::vector<host::capture::Location>& locations) {
    if (locations.empty()) return;
    const host::capture::Location& first = locations.front();
    if (first.horizontalAccuracy < 0) return;  // not usable yet: keep updating
    // Updates stop at the first usable location, so later ones don't trigger further geocoding for
    // the same request.
    _locationManager.stopUpdatingLocation();
    // atof() stops at the second dot, so "5.1.1" compares as 5.1. Below version 5 no geocoding is
    // started.
    if (atof(host::application::systemVersion().c_str()) >= 5) locationAddressWithCLLocation(first);
}

// The location is captured by value because the caller's reference may be gone when the names
// arrive; the helper itself must still exist then. Without a name the block still gets the
// coordinates, with an empty "posinfo".
void LocationHelper::locationAddressWithCLLocation(const host::capture::Location& location) {
    _geocoder.reverseGeocodeLocation(location, [this, location](const std::vector<std::string>& names) {
        const std::string text = placeText(location.longitude, location.latitude, names.empty() ? "" : names[0]);
        if (_block) _block(text);
    });
}

// The block stays stored and updates are not stopped, so a later location can still answer the
// request.
void LocationHelper::didFailWithError(const std::string&) { log("定位出现错误!"); }

// Longitude 121.5, latitude 31.25 and name "A" give
// "x":"121.500000","y":"31.250000","posinfo":"A". The name is appended outside the fixed buffer,
// so its length is not limited by it, and it is escaped to keep its quotes from ending the JSON
// string.
std::string LocationHelper::placeText(double longitude, double latitude, const std::string& name) {
    char numbers[128];
    snprintf(numbers, sizeof numbers, "\"x\":\"%f\",\"y\":\"%f\",\"posinfo\":\"", longitude, latitude);
    return numbers + jsonEscape(name) + "\"";
}

} // namespace parlokit
} // namespace tessera
