#pragma once
// Updates the game's scripts and resources from a web server, driven by manifests: the
// remote version file and manifest decide whether anything changed, new and changed
// assets download into a staging directory inside the storage directory, compressed ones
// are extracted there, and once every asset is verified and extracted the new version moves
// into the storage directory, the downloaded manifest becomes the local one and the storage
// directory comes first in the search paths. An interrupted update resumes on the next
// run; the game always starts from one whole version, the old or the new. Main thread only; every step is reported as an
// EventAssetsManagerEx under the updater's own event name.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessera/core/TSRef.h"
#include "tessera/updater/TSDownloader.h"
#include "tessera/updater/TSManifest.h"

namespace tessera {
namespace extension {

class AssetsManagerEx : public Ref {
public:
    enum class State {
        IDLE = 0,
        VERSION_WANTED,
        FETCHING_VERSION,
        VERSION_FETCHED,
        MANIFEST_WANTED,
        FETCHING_MANIFEST,
        MANIFEST_FETCHED,
        UPDATE_AVAILABLE,
        DOWNLOADING,
        UNPACKING,
        CURRENT,
        FAILED,
    };

    static const std::string VERSION_FILENAME;
    static const std::string MANIFEST_FILENAME;
    static const std::string TEMP_MANIFEST_FILENAME;
    // Inside the storage directory: the files of the version being fetched.
    static const std::string STAGING_DIRECTORY;
    static const std::string VERSION_ID;
    static const std::string MANIFEST_ID;

    // The local manifest path is resolved through the search paths (the application's own
    // manifest comes from the bundle).
    static AssetsManagerEx* create(const std::string& manifestUrl, const std::string& storagePath);

    void checkUpdate();
    void update();
    void downloadFailedAssets();

    State getState() const { return _state; }
    const std::string& getStoragePath() const { return _storagePath; }
    const Manifest* getLocalManifest() const { return _localManifest; }
    const Manifest* getRemoteManifest() const { return _remoteManifest; }
    const std::string& getEventName() const { return _eventName; }

protected:
    AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath);
    ~AssetsManagerEx() override;

    virtual void onError(const network::DownloadTask& task, int errorCode, int errorCodeInternal,
                         const std::string& errorStr);
    virtual void onProgress(double total, double downloaded, const std::string& url, const std::string& customId);
    virtual void onSuccess(const std::string& srcUrl, const std::string& storagePath, const std::string& customId);

private:
    struct UnzipJob {
        std::vector<std::string> files;
        std::string failedFile;
    };

    void dispatchUpdateEvent(int code, const std::string& assetId = "", const std::string& message = "",
                             int curleCode = 0, int curlmCode = 0);
    void setUpManifests();
    void chooseLocalManifest();
    void fetchVersionFile();
    void onVersionFetched();
    void fetchManifestFile();
    void onManifestFetched();
    void beginUpdate();
    void queueAllDownloads();
    void downloadEntries(const std::unordered_map<std::string, DownloadEntry>& entries);
    void assetFailed(const std::string& assetId, const std::string& message, int code, int internal);
    void endBatch();
    void updateSucceed();
    void onUnzipFinished(UnzipJob* job);
    void unzipDownloadedPackages();
    void noteTransport(const std::string& url);
    // Moves a staged version whose manifest has arrived in the staging directory into the
    // storage directory; false when none waits or the move fails (it is tried again).
    bool finishStagedUpdate();
    static bool unzipPackage(const std::string& zipPath);
    static void replaceManifest(Manifest** slot, Manifest* manifest);

    std::string _eventName;
    // The dispatcher and the file utilities are looked up at each use, not kept: a
    // director's reset makes the file utilities anew while the script keeps its updater.
    State _state = State::IDLE;
    std::shared_ptr<network::Downloader> _downloader;
    std::string _storagePath;
    std::string _cachedVersionPath;
    std::string _cachedManifestPath;
    std::string _tempManifestPath;
    std::string _stagingPath;
    std::string _manifestUrl;
    // Each pointer holds a reference of its own; the temporary manifest may be the same
    // object as the remote one, and after an update as the local one.
    Manifest* _localManifest = nullptr;
    Manifest* _tempManifest = nullptr;
    Manifest* _remoteManifest = nullptr;
    bool _waitToUpdate = false;
    std::unordered_map<std::string, DownloadEntry> _downloadEntries;
    std::unordered_map<std::string, DownloadEntry> _failedEntries;
    std::vector<std::string> _compressedFiles;
    float _percent = 0;
    float _percentByFile = 0;
    bool _progressSeen = false;
    int _startedCount = 0;
    std::unordered_map<std::string, double> _progressSeenTable;
    int _totalToDownload = 0;
    int _stillAwaited = 0;
    bool _initialised = false;
    bool _toldPlainHttp = false;
};

} // namespace extension
} // namespace tessera
