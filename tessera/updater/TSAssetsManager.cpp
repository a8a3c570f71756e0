/*
 * Updates the game's assets in a chain of asynchronous steps. checkUpdate() fetches the version
 * file; onVersionFileDone() compares it with the stored version and requests the zip package;
 * downloadAndUncompress() unpacks that on another thread, and onExtracted() stores the outcome and
 * tells the delegate. _version carries the new version through the chain, and _isDownloading keeps
 * a second check from starting meanwhile. Stored versions live in UserDefault under keys made from
 * the package URL. The updater is reference-counted, and steps that call out hold it until they
 * are done.
 */
#include "tessera/updater/TSAssetsManager.h"

#include <cinttypes>
#include <cstdio>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/core/TSThreadHandOff.h"
#include "tessera/platform/TSUserDefault.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/renderer/TSRenderCommand.h"
#include "tessera/updater/TSCityHash.h"
#include "tessera/updater/TSUpdatePackage.h"

namespace tessera {
namespace extension {

const char* const AssetsManager::TEMP_PACKAGE_FILE_NAME = "tessera-update-temp-package.zip";
const char* const AssetsManager::KEY_OF_VERSION = "current-version-code";
const char* const AssetsManager::KEY_OF_DOWNLOADED_VERSION = "downloaded-version-code";

namespace {

// Adapts three optional functions to the delegate interface. Each is tested first, because calling
// an empty std::function is an error.
class AssetsManagerDelegateImpl : public AssetsManagerDelegateProtocol {
public:
    AssetsManagerDelegateImpl(const AssetsManager::ErrorCallback& error, const AssetsManager::ProgressCallback& progress,
                              const AssetsManager::SuccessCallback& success)
        : _error(error), _progress(progress), _success(success) {}
    void onError(int errorCode) override {
        if (_error) _error(errorCode);
    }
    void onProgress(int percent) override {
        if (_progress) _progress(percent);
    }
    void onSuccess() override {
        if (_success) _success();
    }

private:
    AssetsManager::ErrorCallback _error;
    AssetsManager::ProgressCallback _progress;
    AssetsManager::SuccessCallback _success;
};

} // namespace

// Null arguments become empty strings, since a std::string must not be built from a null pointer.
AssetsManager::AssetsManager(const char* packageUrl, const char* versionFileUrl, const char* storagePath)
    : _storagePath(storagePath ? storagePath : ""),
      _packageUrl(packageUrl ? packageUrl : ""),
      _versionFileUrl(versionFileUrl ? versionFileUrl : ""),
      _downloader(new network::Downloader()) {
    // A delegate may let go of this updater from any notice these raise: it lives to the end of
    // the frame, so that neither it nor its downloader, which is still calling, goes first.
    _downloader->onTaskError = [this](const network::DownloadTask& task, int code, int, const std::string&) {
        holdUntilFrameEnd(this);
        onDownloadError(task, code);
    };
    _downloader->onTaskProgress = [this](const network::DownloadTask& task, int64_t, int64_t totalReceived,
                                         int64_t totalExpected) {
        holdUntilFrameEnd(this);
        onDownloadProgress(task, totalReceived, totalExpected);
    };
    _downloader->onDataTaskDone = [this](const network::DownloadTask& task, std::vector<unsigned char>& data) {
        holdUntilFrameEnd(this);
        onVersionFileDone(task, data);
    };
    // Needs no hold of its own: downloadAndUncompress() retains the updater before it starts the
    // thread.
    _downloader->onFileTaskDone = [this](const network::DownloadTask&) { downloadAndUncompress(); };
}

AssetsManager::~AssetsManager() {
    // Only the delegate made by create() belongs to the updater; one set by the caller is left
    // alone.
    if (_shouldDeleteDelegate) delete _delegate;
    _downloader.reset();
}

AssetsManager* AssetsManager::create(const char* packageUrl, const char* versionFileUrl, const char* storagePath,
                                     const ErrorCallback& errorCallback, const ProgressCallback& progressCallback,
                                     const SuccessCallback& successCallback) {
    auto* manager = new AssetsManager(packageUrl, versionFileUrl, storagePath);
    manager->setDelegate(new AssetsManagerDelegateImpl(errorCallback, progressCallback, successCallback));
    manager->_shouldDeleteDelegate = true;
    // The caller has to retain the result to keep it beyond the autorelease.
    return autoreleased(manager);
}

void AssetsManager::setStoragePath(const char* storagePath) {
    _storagePath = storagePath ? storagePath : "";
    // packagePath() joins by plain concatenation, so "/data/up" becomes "/data/up/" here; an empty
    // path stays empty.
    if (!_storagePath.empty() && _storagePath.back() != '/') _storagePath += '/';
}

std::string AssetsManager::versionKey(const char* prefix) const {
    // Each package URL has its own stored versions. The hash is printed as a signed number, so one
    // with all bits set gives "current-version-code-1"; printing it unsigned would change such
    // keys and lose the versions stored under them.
    const auto hash = static_cast<int64_t>(cityHash64(_packageUrl.data(), _packageUrl.size()));
    return prefix + std::to_string(hash);
}

std::string AssetsManager::getVersion() {
    return UserDefault::getInstance()->getStringForKey(versionKey(KEY_OF_VERSION).c_str());
}

void AssetsManager::deleteVersion() {
    UserDefault::getInstance()->setStringForKey(versionKey(KEY_OF_VERSION).c_str(), "");
}

std::string AssetsManager::packagePath() const {
    return _storagePath + TEMP_PACKAGE_FILE_NAME;
}

bool AssetsManager::checkUpdate() {
    // False means that nothing was started. A second check during a running one would clear the
    // _version that the running one still needs.
    if (_versionFileUrl.empty() || _isDownloading) return false;
    if (!_toldPlainHttp && _versionFileUrl.compare(0, 8, "https://") != 0) {
        _toldPlainHttp = true;
        log("AssetsManager: %s is not https: this update is not authenticated", _versionFileUrl.c_str());
    }
    // onVersionFileDone() appends to _version, so text left from an earlier check would corrupt
    // the comparison.
    _version.clear();
    _isDownloading = true;
    _downloader->createDownloadDataTask(_versionFileUrl, "");
    return true;
}

void AssetsManager::onDownloadError(const network::DownloadTask&, int code) {
    _isDownloading = false;
    if (_delegate != nullptr) {
        // Only a failed file operation is told apart; every other code counts as a network error.
        _delegate->onError(code == network::DownloadTask::ERROR_FILE_OP ? ERR_CREATE_FILE : ERR_NETWORK);
    }
}

void AssetsManager::onDownloadProgress(const network::DownloadTask& task, int64_t totalReceived,
                                       int64_t totalExpected) {
    // Version file and package share this callback; the extension test keeps the version file's
    // progress from the delegate.
    if (FileUtils::getInstance()->getFileExtension(task.requestUrl) != ".zip" || _delegate == nullptr) return;
    // A total of 0 is reported as 0 percent instead of dividing by it. 512 of 2048 bytes give
    // 51200 / 2048 = 25; multiplying first keeps the integer division from yielding 0.
    _delegate->onProgress(totalExpected == 0 ? 0 : static_cast<int>(totalReceived * 100 / totalExpected));
}

void AssetsManager::onVersionFileDone(const network::DownloadTask& task, std::vector<unsigned char>& data) {
    if (task.statusCode() >= 400) {
        // An error page is not a version.
        _isDownloading = false;
        if (_delegate != nullptr) _delegate->onError(ERR_NETWORK);
        return;
    }
    _version.append(data.begin(), data.end());
    // The file's raw bytes are compared for equality, not order: a trailing newline makes a
    // different version, and an older number counts as new too. Being up to date is also told
    // through onError(), and the storage path is added so that files from an earlier update are
    // found.
    if (getVersion() == _version) {
        if (_delegate != nullptr) _delegate->onError(ERR_NO_NEW_VERSION);
        addStorageSearchPath();
        _isDownloading = false;
        return;
    }
    if (_versionFileUrl.empty() || _packageUrl.empty() ||
        FileUtils::getInstance()->getFileExtension(_packageUrl) != ".zip") {
        _isDownloading = false;
        return;
    }
    _downloadedVersion = UserDefault::getInstance()->getStringForKey(versionKey(KEY_OF_DOWNLOADED_VERSION).c_str());
    if (_downloadedVersion == _version) {
        downloadAndUncompress();
        return;
    }
    // Saved under the same path that extractPackage() reads and onExtracted() removes.
    _downloader->createDownloadFileTask(_packageUrl, packagePath(), "");
}

void AssetsManager::downloadAndUncompress() {
    retain();  // the thread and the completion use the updater until the result is delivered
    Scheduler* scheduler = EngineServices::getInstance()->getScheduler();
    // Cleared before the result is handed over: the hand-over may release the last hold.
    runOnThreadThenOnMainThread(
        scheduler,
        [this]() -> std::function<void()> {
            const bool succeeded = extractPackage();
            _isDownloading = false;
            // The unpacking happens on the thread, but its result is wrapped in a function for the
            // main thread, so settings, search paths and the delegate are touched there. Here and
            // in the failure function below, release() comes last and gives back the reference
            // taken by retain().
            return [this, succeeded]() {
                onExtracted(succeeded);
                release();
            };
        },
        [this]() {
            _isDownloading = false;
            onExtracted(false);
            release();
        });
}

void AssetsManager::onExtracted(bool succeeded) {
    UserDefault* settings = UserDefault::getInstance();
    if (succeeded) {
        // Stored only after the package is unpacked: a failure leaves the old version in place, so
        // the next check still sees the new one as different.
        settings->setStringForKey(versionKey(KEY_OF_VERSION).c_str(), _version);
        settings->setStringForKey(versionKey(KEY_OF_DOWNLOADED_VERSION).c_str(), "");
        settings->flush();
        // Comes before onSuccess(), so that the delegate can load the new files straight away.
        addStorageSearchPath();
        std::remove(packagePath().c_str());
        if (_delegate != nullptr) _delegate->onSuccess();
    } else {
        settings->setStringForKey(versionKey(KEY_OF_DOWNLOADED_VERSION).c_str(), "");
        settings->flush();
        if (_delegate != nullptr) _delegate->onError(ERR_UNZIP);
    }
}

// Runs on the other thread and reads _storagePath there, so setStoragePath() must not be called
// until the result has been delivered.
bool AssetsManager::extractPackage() {
    return extractUpdatePackage(packagePath(), _storagePath, true);
}

void AssetsManager::addStorageSearchPath() {
    std::vector<std::string> paths = FileUtils::getInstance()->getSearchPaths();
    // Goes in front of the existing paths, to give the updated files precedence over those the
    // game came with.
    paths.insert(paths.begin(), _storagePath);
    FileUtils::getInstance()->setSearchPaths(paths);
}

} // namespace extension
} // namespace tessera
