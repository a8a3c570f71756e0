#pragma once
// Media and place messages of the voice library, which the client does not use:
// VideoCamera picks a photo or a video from the camera or the library, compresses it,
// keeps a copy and uploads it (command 32), and downloads images (command 33);
// LocationHelper finds the device's position and its place name.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tessera/platform/host/TSHostCapture.h"

namespace tessera {
namespace parlokit {

class VideoCamera : public host::capture::ImagePicker, public host::capture::ImagePickerDelegate {
public:
    // Sources of setCameraMode:.
    enum Mode : uint64_t { MODE_LIBRARY = 0, MODE_CAMERA = 1, MODE_CAMERA_ONE_TYPE = 2 };

    VideoCamera() = default;
    ~VideoCamera() override = default;

    void viewDidLoad();
    void setCameraMode(uint64_t mode) { _mode = mode; }
    void startCamera() { _isCamera = true; }
    void startCameraContinuity() {}
    void setUid(int64_t uid) { _uid = uid; }
    void setItype(int64_t itype) { _itype = itype; }

    void uploadImgData(const std::vector<char>& data, const std::string& filename);
    void convertFinish();
    void encodeVideo(const std::string& url);
    void getPreViewImg(const std::string& url);
    static std::string getFileName(const std::string& referenceUrl);

    static void saveImg(const std::vector<char>& data, const std::string& path);
    static std::string timeStampAsString();
    static void downloadImgData(const std::string& url, unsigned uid, int type);
    // Where captured images are kept (created when asked for), ending in a separator.
    static std::string pictureDirectory();

    void imagePickerDidFinishPicking(const host::capture::PickedMediaInfo& info) override;
    void imagePickerDidCancel() override;

    // The file-transfer service's notifications (nothing attaches one).
    void receivedListing();
    void downloadFinished();
    void dataUploadFinished(const std::string& info);
    void progressAtPercent();
    void listingFailed() {}
    void dataDownloadFailed() {}
    void dataUploadFailed() {}
    void credentialsMissing() {}

    const std::string& targetURL() const { return _targetURL; }
    bool isCamera() const { return _isCamera; }
    std::string mp4FullPath() const;
    const host::capture::PickedImage& previewImage() const { return _preview; }

private:
    std::string _targetURL;
    bool _isCamera = false;
    uint64_t _mode = MODE_LIBRARY;
    int64_t _uid = 0;
    int64_t _itype = 0;
    mutable std::mutex _mp4Mutex;  // the path is set here and read when the export ends
    std::string _mp4FullPath;
    std::unique_ptr<host::capture::ExportSession> _export;
    host::capture::PickedImage _preview;
};

class LocationHelper : public host::capture::LocationManagerDelegate {
public:
    using PositionBlock = std::function<void(const std::string& placeText)>;

    LocationHelper();
    ~LocationHelper() override = default;

    void requestCurrentEarthPosition(const PositionBlock& block);
    void locationAddressWithCLLocation(const host::capture::Location& location);
    void didUpdateLocations(const std::vector<host::capture::Location>& locations) override;
    void didUpdateToLocation() {}
    void didFailWithError(const std::string& error) override;

    host::capture::LocationManager& locationManager() { return _locationManager; }

    // The place text: "x" longitude, "y" latitude and "posinfo" the place name, a JSON
    // fragment without braces.
    static std::string placeText(double longitude, double latitude, const std::string& name);

private:
    host::capture::LocationManager _locationManager;
    host::capture::Geocoder _geocoder;
    PositionBlock _block;
};

} // namespace parlokit
} // namespace tessera
