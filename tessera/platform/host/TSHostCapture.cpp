/*
 * Simulates media, alert and location services by writing requests as text lines to one shared
 * list. Pickers and location managers pass delivered answers straight to their delegate. Exports
 * and geocoding instead park their completion in a function-level static until the matching finish
 * call hands in the result. The JPEG encoder is the exception: it does real work through libjpeg
 * and records nothing.
 */
#include "tessera/platform/host/TSHostCapture.h"

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>

namespace tessera {
namespace host {
namespace capture {

const char* const kExportPresetMediumQuality = "AVAssetExportPresetMediumQuality";
const char* const kFileTypeMPEG4 = "public.mpeg-4";
const double kLocationAccuracyBest = -1.0;

namespace {

// Shared by all ExportSession objects, so only one export can be pending: a second one replaces
// the first's completion, which is then never called.
std::function<void(ExportStatus, const std::string&)>& captureExportCompletion() {
    static std::function<void(ExportStatus, const std::string&)> completion;
    return completion;
}

std::string& captureExportPath() {
    static std::string path;
    return path;
}

std::function<void(const std::vector<std::string>&)>& captureGeocodeCompletion() {
    static std::function<void(const std::vector<std::string>&)> completion;
    return completion;
}

// %g keeps six significant digits, so 116.397428 is recorded as 116.397 and 100.0 as 100.
std::string captureNumber(double value) {
    char text[64];
    snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

std::vector<std::string>& records() {
    static std::vector<std::string> lines;
    return lines;
}

void record(const std::string& line) { records().push_back(line); }

CaptureSettings& captureSettings() {
    static CaptureSettings settings;
    return settings;
}

// With the completions dropped, a later finishExport or finishGeocode returns false. The stored
// export path can stay, as it is read only when a completion is pending.
void reset() {
    records().clear();
    captureSettings() = CaptureSettings();
    captureExportCompletion() = nullptr;
    captureGeocodeCompletion() = nullptr;
}

void presentMoviePlayer(const std::string& path, bool animated) {
    record("movie " + path + (animated ? " 1" : " 0"));
}

std::vector<unsigned char> jpegRepresentation(const PickedImage& image, double quality) {
    std::vector<unsigned char> out;
    // A 2x2 image needs 16 bytes of RGBA; a shorter buffer gives an empty result instead of reads
    // past its end. The cast makes the product a size_t rather than an int.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) {
        return out;
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The standard handler ends the process on a fatal libjpeg error, so the calls below have no
    // failure result to check.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    // Starting from null makes libjpeg allocate the output with malloc, which is why it is
    // released with free below.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; quality comes after, or the
    // defaults would overwrite it.
    jpeg_set_defaults(&cinfo);
    // Adding 0.5 before the cast rounds to the nearest step: 0.75 gives 75.5 and so 75.
    jpeg_set_quality(&cinfo, static_cast<int>(quality * 100.0 + 0.5), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(image.width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const unsigned char* src = image.rgba.data() + static_cast<size_t>(cinfo.next_scanline) * image.width * 4;
        // Packs four bytes per pixel into three, dropping alpha without blending it.
        for (int x = 0; x < image.width; ++x) {
            row[x * 3] = src[x * 4];
            row[x * 3 + 1] = src[x * 4 + 1];
            row[x * 3 + 2] = src[x * 4 + 2];
        }
        JSAMPROW rows[1] = {row.data()};
        // This call advances next_scanline, which is what ends the loop.
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // buffer and size are final only once jpeg_finish_compress has flushed the last bytes.
    out.assign(buffer, buffer + size);
    free(buffer);
    return out;
}

std::vector<std::string> ImagePicker::availableMediaTypes(int) { return {"public.image", "public.movie"}; }

void ImagePicker::setSourceType(int source) {
    _source = source;
    record("picker source " + std::to_string(source));
}

void ImagePicker::setMediaTypes(const std::vector<std::string>& types) {
    _mediaTypes = types;
    std::string joined;
    for (const std::string& type : types) joined += (joined.empty() ? "" : ",") + type;
    record("picker mediaTypes " + joined);
}

void ImagePicker::dismiss(bool animated) { record(std::string("picker dismiss ") + (animated ? "1" : "0")); }

void ImagePicker::deliverPick(const PickedMediaInfo& info) {
    if (_delegate != nullptr) _delegate->imagePickerDidFinishPicking(info);
}

void ImagePicker::deliverCancel() {
    if (_delegate != nullptr) _delegate->imagePickerDidCancel();
}

namespace album {
void writeImage(const PickedImage& image, int orientation) {
    record("album image " + std::to_string(image.width) + "x" + std::to_string(image.height) + " " +
           std::to_string(orientation));
}
void writeVideo(const std::string& url) { record("album video " + url); }
} // namespace album

void showAlert(const std::string& title, const std::string& message, const std::string& button) {
    record("alert " + title + "|" + message + "|" + button);
}

void showWaitingAlert(const std::string& title, float x, float y, float width, float height) {
    record("waiting " + title + " " + captureNumber(x) + "," + captureNumber(y) + "," + captureNumber(width) + "," +
           captureNumber(height));
}

void dismissWaitingAlert(bool animated) { record(std::string("waiting dismiss ") + (animated ? "1" : "0")); }

std::vector<std::string> ExportSession::exportPresetsCompatibleWithAsset(const std::string&) {
    return captureSettings().exportPresets;
}

ExportSession::ExportSession(const std::string& assetUrl, const std::string& preset)
    : _assetUrl(assetUrl), _preset(preset) {}

void ExportSession::exportAsynchronously(std::function<void(ExportStatus, const std::string&)> completion) {
    record("export " + _preset + " " + _outputPath + " " + _fileType + (_optimize ? " 1" : " 0"));
    captureExportCompletion() = std::move(completion);
    // finishExport is static and has no session to ask, so the path is copied here; a later
    // setOutputPath does not move the pending export.
    captureExportPath() = _outputPath;
}

bool ExportSession::finishExport(ExportStatus status, const std::string& error, const std::string& bytes) {
    // Taken out and cleared before it is called, so the completion can start another export
    // without having that one's completion wiped.
    auto completion = std::move(captureExportCompletion());
    captureExportCompletion() = nullptr;
    if (!completion) return false;
    // The bytes are written before the completion runs, so it can open the file. Other statuses
    // leave the output path untouched.
    if (status == EXPORT_COMPLETED) {
        FILE* file = fopen(captureExportPath().c_str(), "wb");
        if (file != nullptr) {
            fwrite(bytes.data(), 1, bytes.size(), file);
            fclose(file);
        }
    }
    completion(status, error);
    return true;
}

PickedImage copyImageAtTime(const std::string& url, long value, int timescale, bool appliesPreferredTrackTransform) {
    record("grab " + url + " " + std::to_string(value) + "/" + std::to_string(timescale) +
           (appliesPreferredTrackTransform ? " 1" : " 0"));
    return captureSettings().grabbedFrame;
}

void LocationManager::setAccuracy(double desiredAccuracy, double distanceFilter) {
    record("location accuracy " + captureNumber(desiredAccuracy) + " " + captureNumber(distanceFilter));
}

void LocationManager::startUpdatingLocation() {
    _updating = true;
    record("location start");
}

void LocationManager::stopUpdatingLocation() {
    _updating = false;
    record("location stop");
}

void LocationManager::deliverLocations(const std::vector<Location>& locations) {
    // Locations handed in before a start or after a stop are dropped, not queued.
    if (_updating && _delegate != nullptr) _delegate->didUpdateLocations(locations);
}

void LocationManager::deliverError(const std::string& error) {
    if (_delegate != nullptr) _delegate->didFailWithError(error);
}

void Geocoder::reverseGeocodeLocation(const Location& location,
                                      std::function<void(const std::vector<std::string>&)> completion) {
    // Longitude comes first in the line, the reverse of the common latitude, longitude order.
    record("geocode " + captureNumber(location.longitude) + "," + captureNumber(location.latitude));
    captureGeocodeCompletion() = std::move(completion);
}

bool Geocoder::finishGeocode(const std::vector<std::string>& placemarkNames) {
    // As in finishExport, the slot is emptied first, so the callback may issue a new request;
    // false means none was pending.
    auto completion = std::move(captureGeocodeCompletion());
    captureGeocodeCompletion() = nullptr;
    if (!completion) return false;
    completion(placemarkNames);
    return true;
}

} // namespace capture
} // namespace host
} // namespace tessera
