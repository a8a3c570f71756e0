#pragma once
// The single-package updater: compares a remote version file's text with the version
// recorded for its package URL, downloads one zip package when they differ, extracts it
// into the storage directory on a thread of its own and puts that directory first in the
// search paths. Its only protection against a hostile package is the transport (https);
// it has no checksums.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "tessera/scene2d/TSNode.h"
#include "tessera/updater/TSDownloader.h"

namespace tessera {
namespace extension {

class AssetsManagerDelegateProtocol {
public:
    virtual ~AssetsManagerDelegateProtocol() = default;
    virtual void onError(int errorCode) = 0;
    virtual void onProgress(int percent) = 0;
    virtual void onSuccess() = 0;
};

class AssetsManager : public Node {
public:
    enum ErrorCode { ERR_CREATE_FILE = 0, ERR_NETWORK = 1, ERR_NO_NEW_VERSION = 2, ERR_UNZIP = 3 };

    static const char* const TEMP_PACKAGE_FILE_NAME;
    static const char* const KEY_OF_VERSION;
    static const char* const KEY_OF_DOWNLOADED_VERSION;

    using ErrorCallback = std::function<void(int)>;
    using ProgressCallback = std::function<void(int)>;
    using SuccessCallback = std::function<void()>;

    // Null strings count as empty.
    AssetsManager(const char* packageUrl = nullptr, const char* versionFileUrl = nullptr,
                  const char* storagePath = nullptr);
    ~AssetsManager() override;

    static AssetsManager* create(const char* packageUrl, const char* versionFileUrl, const char* storagePath,
                                 const ErrorCallback& errorCallback, const ProgressCallback& progressCallback,
                                 const SuccessCallback& successCallback);

    // False when there is no version file URL or a check is under way.
    virtual bool checkUpdate();
    virtual void update() {}

    const char* getPackageUrl() const { return _packageUrl.c_str(); }
    void setPackageUrl(const char* packageUrl) { _packageUrl = packageUrl ? packageUrl : ""; }
    const char* getVersionFileUrl() const { return _versionFileUrl.c_str(); }
    void setVersionFileUrl(const char* url) { _versionFileUrl = url ? url : ""; }
    const char* getStoragePath() const { return _storagePath.c_str(); }
    void setStoragePath(const char* storagePath);
    void setConnectionTimeout(unsigned int timeout) { _connectionTimeout = timeout; }
    unsigned int getConnectionTimeout() const { return _connectionTimeout; }
    // Not retained; deleted by the updater only when it came from create.
    void setDelegate(AssetsManagerDelegateProtocol* delegate) { _delegate = delegate; }
    AssetsManagerDelegateProtocol* getDelegate() const { return _delegate; }

    std::string getVersion();
    void deleteVersion();
    void downloadAndUncompress();

    // The user-settings key of a prefix for this package URL.
    std::string versionKey(const char* prefix) const;

private:
    void onDownloadError(const network::DownloadTask& task, int code);
    void onDownloadProgress(const network::DownloadTask& task, int64_t totalReceived, int64_t totalExpected);
    void onVersionFileDone(const network::DownloadTask& task, std::vector<unsigned char>& data);
    void onExtracted(bool succeeded);
    bool extractPackage();
    void addStorageSearchPath();
    std::string packagePath() const;

    std::string _storagePath;
    std::string _version;
    std::string _packageUrl;
    std::string _versionFileUrl;
    std::string _downloadedVersion;
    std::unique_ptr<network::Downloader> _downloader;
    unsigned int _connectionTimeout = 0;
    AssetsManagerDelegateProtocol* _delegate = nullptr;
    // Written by the extraction thread, read on the main thread.
    std::atomic<bool> _isDownloading{false};
    bool _shouldDeleteDelegate = false;
    bool _toldPlainHttp = false;
};

} // namespace extension
} // namespace tessera
