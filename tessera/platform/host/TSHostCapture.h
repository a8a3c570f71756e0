#pragma once
// The host's stand-ins for the media and place facilities of the voice library: the movie
// player that shows a downloaded video, the image picker, the photo album, the video
// export session, the frame grabber, alerts with a waiting indicator, the location
// manager and the reverse geocoder. Each records what it is asked, as text lines in one
// list; answers (picked media, export outcome, locations, placemark names) are handed in
// by the test. Main thread only.

#include <functional>
#include <string>
#include <vector>

namespace tessera {
namespace host {
namespace capture {

// "movie <path> <0|1>", "picker source <n>", "picker mediaTypes <a,b>", "picker dismiss <0|1>",
// "album image <w>x<h> <orientation>", "album video <url>", "export <preset> <path> <type> <0|1>",
// "alert <title>|<message>|<button>", "waiting <title> <x>,<y>,<w>,<h>", "waiting dismiss <0|1>",
// "grab <url> <value>/<timescale> <0|1>", "location start|stop", "location accuracy <a> <filter>",
// "geocode <lon>,<lat>".
std::vector<std::string>& records();
void record(const std::string& line);
void reset();

// Presents a full-screen movie player for the file, from the key window's root controller.
void presentMoviePlayer(const std::string& path, bool animated);

// An image as the platform hands it over: RGBA pixels, row by row from the top.
struct PickedImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    int orientation = 0;
};
// The JPEG representation of the image at a quality of 0 to 1; empty for an empty image.
std::vector<unsigned char> jpegRepresentation(const PickedImage& image, double quality);

// What the picker reports when the user has picked.
struct PickedMediaInfo {
    std::string mediaType;     // "public.image", "public.movie"
    bool hasEditedImage = false;
    PickedImage editedImage;
    std::string mediaUrl;      // movies
    std::string referenceUrl;  // library items ("assets-library://asset/asset.JPG?id=...&ext=JPG")
};

class ImagePickerDelegate {
public:
    virtual ~ImagePickerDelegate() = default;
    virtual void imagePickerDidFinishPicking(const PickedMediaInfo& info) = 0;
    virtual void imagePickerDidCancel() = 0;
};

enum PickerSource { PICKER_SOURCE_LIBRARY = 0, PICKER_SOURCE_CAMERA = 1 };

class ImagePicker {
public:
    static std::vector<std::string> availableMediaTypes(int source);

    void setSourceType(int source);
    int sourceType() const { return _source; }
    void setMediaTypes(const std::vector<std::string>& types);
    const std::vector<std::string>& mediaTypes() const { return _mediaTypes; }
    void setAllowsEditing(bool allows) { _allowsEditing = allows; }
    bool allowsEditing() const { return _allowsEditing; }
    void setPickerDelegate(ImagePickerDelegate* delegate) { _delegate = delegate; }
    void dismiss(bool animated);

    // Test side: the user's choice.
    void deliverPick(const PickedMediaInfo& info);
    void deliverCancel();

private:
    int _source = PICKER_SOURCE_LIBRARY;
    std::vector<std::string> _mediaTypes = {"public.image"};
    bool _allowsEditing = false;
    ImagePickerDelegate* _delegate = nullptr;
};

namespace album {
void writeImage(const PickedImage& image, int orientation);
void writeVideo(const std::string& url);
} // namespace album

// Alerts: one with a message and a button, and the waiting alert with an indicator.
void showAlert(const std::string& title, const std::string& message, const std::string& button);
void showWaitingAlert(const std::string& title, float x, float y, float width, float height);
void dismissWaitingAlert(bool animated);

// The export session: presets compatible with an asset come from the settings.
enum ExportStatus { EXPORT_UNKNOWN = 0, EXPORT_WAITING, EXPORT_EXPORTING, EXPORT_COMPLETED, EXPORT_FAILED,
                    EXPORT_CANCELLED };
extern const char* const kExportPresetMediumQuality;  // "AVAssetExportPresetMediumQuality"
extern const char* const kFileTypeMPEG4;              // "public.mpeg-4"

struct CaptureSettings {
    std::vector<std::string> exportPresets = {kExportPresetMediumQuality};
    PickedImage grabbedFrame;  // what the frame grabber answers
};
CaptureSettings& captureSettings();

class ExportSession {
public:
    static std::vector<std::string> exportPresetsCompatibleWithAsset(const std::string& url);
    ExportSession(const std::string& assetUrl, const std::string& preset);
    void setOutputPath(const std::string& path) { _outputPath = path; }
    void setOutputFileType(const std::string& type) { _fileType = type; }
    void setShouldOptimizeForNetworkUse(bool optimize) { _optimize = optimize; }
    // Recorded; the completion waits for the test's finishExport.
    void exportAsynchronously(std::function<void(ExportStatus status, const std::string& error)> completion);

    // Test side: the pending export ends (a completed export writes `bytes` to the output).
    static bool finishExport(ExportStatus status, const std::string& error, const std::string& bytes);

private:
    std::string _assetUrl, _preset, _outputPath, _fileType;
    bool _optimize = true;
};

// The frame grabber of an asset: the picture at a time (value / timescale).
PickedImage copyImageAtTime(const std::string& url, long value, int timescale, bool appliesPreferredTrackTransform);

// ---- location ----

struct Location {
    double longitude = 0;
    double latitude = 0;
    double horizontalAccuracy = 0;  // negative: invalid
};

class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void didUpdateLocations(const std::vector<Location>& locations) = 0;
    virtual void didFailWithError(const std::string& error) = 0;
};

class LocationManager {
public:
    void setDelegate(LocationManagerDelegate* delegate) { _delegate = delegate; }
    void setAccuracy(double desiredAccuracy, double distanceFilter);
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdating() const { return _updating; }

    // Test side: the manager reports only while updating.
    void deliverLocations(const std::vector<Location>& locations);
    void deliverError(const std::string& error);

private:
    LocationManagerDelegate* _delegate = nullptr;
    bool _updating = false;
};
extern const double kLocationAccuracyBest;  // -1

class Geocoder {
public:
    // Recorded; the completion waits for the test's finishGeocode.
    void reverseGeocodeLocation(const Location& location,
                                std::function<void(const std::vector<std::string>& placemarkNames)> completion);
    // Test side: answers the pending request with these placemark names.
    static bool finishGeocode(const std::vector<std::string>& placemarkNames);
};

} // namespace capture
} // namespace host
} // namespace tessera
