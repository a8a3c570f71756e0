/*
 * Runs a manifest-driven update as a state machine that the public calls and the downloader's
 * callbacks push forward. A version file, then a full manifest, is fetched and compared with the
 * local one; changed assets are downloaded into a staging directory, checked, extracted on a pool
 * task and moved into the storage directory. _state decides which step may run next, _stillAwaited
 * tells when a batch of downloads has settled, and the temporary manifest records per-asset
 * progress for a later resume. The staged manifest is the commit marker: files move before it
 * does, so an interrupted move can be repeated by the next constructor.
 */
#include "tessera/updater/TSAssetsManagerEx.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <strings.h>
#include <system_error>
#include <unordered_set>

#include "tessera/core/TSAsyncTaskPool.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/renderer/TSRenderCommand.h"
#include "tessera/updater/TSEventAssetsManagerEx.h"
#include "tessera/updater/TSEventListenerAssetsManagerEx.h"
#include "tessera/updater/TSUpdatePackage.h"
#include "tessera/updater/TSUpdatePaths.h"

namespace tessera {
namespace extension {

const std::string AssetsManagerEx::VERSION_FILENAME = "version.manifest";
const std::string AssetsManagerEx::MANIFEST_FILENAME = "project.manifest";
const std::string AssetsManagerEx::TEMP_MANIFEST_FILENAME = "project.manifest.temp";
// The trailing slash matters, because asset paths and the manifest name are appended to the
// staging path directly.
const std::string AssetsManagerEx::STAGING_DIRECTORY = ".update/";
// This and MANIFEST_ID travel as download task identifiers in the same field as asset keys. The
// callbacks test for them first, so an asset key with the same text would be taken for the
// document.
const std::string AssetsManagerEx::VERSION_ID = "@version";
const std::string AssetsManagerEx::MANIFEST_ID = "@manifest";

namespace {

// Accepts either kind of separator and drops the last one: "a/b/c.png" gives "a/b", and a bare
// "c.png" gives an empty string.
std::string assetsManagerExParent(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

// The startup disk work happens inside the constructor, so a waiting staged update has been
// attempted and the local manifest chosen by the time this returns. The object is handed over
// autoreleased: a caller that wants to keep it has to retain it.
AssetsManagerEx* AssetsManagerEx::create(const std::string& manifestUrl, const std::string& storagePath) {
    return autoreleased(new (std::nothrow) AssetsManagerEx(manifestUrl, storagePath));
}

AssetsManagerEx::AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath)
    : _eventName(EventListenerAssetsManagerEx::listenerIdFor(this)),
      _downloader(std::make_shared<network::Downloader>()),
      _manifestUrl(manifestUrl) {
    // A listener may let go of this updater from any event these raise: it lives to the end
    // of the frame, so that neither it nor its downloader, which is still calling, goes first.
    _downloader->onTaskError = [this](const network::DownloadTask& task, int code, int internal,
                                      const std::string& text) {
        holdUntilFrameEnd(this);
        onError(task, code, internal, text);
    };
    _downloader->onTaskProgress = [this](const network::DownloadTask& task, int64_t, int64_t totalReceived,
                                         int64_t totalExpected) {
        holdUntilFrameEnd(this);
        // The order flips here: the downloader reports received before expected, while onProgress
        // takes the total first. Both are doubles there, so a mix-up would compile without
        // complaint.
        onProgress(static_cast<double>(totalExpected), static_cast<double>(totalReceived), task.requestUrl,
                   task.identifier);
    };
    _downloader->onFileTaskDone = [this](const network::DownloadTask& task) {
        holdUntilFrameEnd(this);
        onSuccess(task.requestUrl, task.storagePath, task.identifier);
    };
    _storagePath = storagePath;
    // The paths below are built by plain concatenation, so the separator is added once here: "upd"
    // becomes "upd/", and the staging path "upd/.update/".
    if (!_storagePath.empty() && _storagePath.back() != '/') _storagePath += '/';
    FileUtils::getInstance()->createDirectory(_storagePath);
    _cachedVersionPath = _storagePath + VERSION_FILENAME;
    _cachedManifestPath = _storagePath + MANIFEST_FILENAME;
    _tempManifestPath = _storagePath + TEMP_MANIFEST_FILENAME;
    _stagingPath = _storagePath + STAGING_DIRECTORY;
    // An update killed while it was being moved into place is finished before the game
    // reads anything from the storage directory.
    finishStagedUpdate();
    // Must follow the move above, which may have replaced the stored manifest. Read earlier, the
    // old version's manifest would be chosen while the new version's files were already in place.
    setUpManifests();
}

AssetsManagerEx::~AssetsManagerEx() {
    // The callbacks capture this, and the downloader is held through a shared pointer. They are
    // cleared before anything is torn down, so that none can reach a half-destroyed updater.
    _downloader->onTaskError = nullptr;
    _downloader->onTaskProgress = nullptr;
    _downloader->onFileTaskDone = nullptr;
    replaceManifest(&_localManifest, nullptr);
    replaceManifest(&_tempManifest, nullptr);
    replaceManifest(&_remoteManifest, nullptr);
    _downloader.reset();
}

// Retains the new object before releasing the old one, so storing the object a slot already holds
// cannot destroy it on the way. The slot ends with a reference of its own; a caller passing a
// freshly made manifest must dispose of the creation reference itself. A null manifest just
// empties the slot.
void AssetsManagerEx::replaceManifest(Manifest** slot, Manifest* manifest) {
    if (manifest != nullptr) manifest->retain();
    if (*slot != nullptr) (*slot)->release();
    *slot = manifest;
}

void AssetsManagerEx::dispatchUpdateEvent(int code, const std::string& assetId, const std::string& message,
                                          int curleCode, int curlmCode) {
    // The event lives on the stack for the length of the dispatch, so a listener must copy what it
    // needs rather than keep the pointer. It carries the current values of both percentages, which
    // is why callers update those first.
    EventAssetsManagerEx event(_eventName, this, code, _percent, _percentByFile, assetId, message, curleCode,
                               curlmCode);
    EventDispatcher* dispatcher = EngineServices::getInstance()->getEventDispatcher();
    if (dispatcher != nullptr) dispatcher->dispatchEvent(&event);
}

// Builds the three manifests as all or nothing: if one allocation fails, the slots are emptied and
// _initialised turns false, which the public calls test before they touch a manifest. The local
// one is chosen first because that choice may delete the whole storage directory, including the
// temporary manifest read next.
void AssetsManagerEx::setUpManifests() {
    _initialised = true;
    _localManifest = new (std::nothrow) Manifest();
    if (_localManifest != nullptr) chooseLocalManifest();
    _tempManifest = new (std::nothrow) Manifest();
    if (_tempManifest != nullptr) {
        // Loaded now because fetching a remote manifest later overwrites this same file. The copy
        // in memory keeps the download states of the interrupted run, which beginUpdate compares
        // and resumes from.
        _tempManifest->loadFile(_tempManifestPath);
        // A file that exists but does not load cannot be resumed from, so it is removed.
        if (!_tempManifest->isLoaded() && FileUtils::getInstance()->isFileExist(_tempManifestPath)) {
            FileUtils::getInstance()->removeFile(_tempManifestPath);
        }
    }
    _remoteManifest = new (std::nothrow) Manifest();
    if (_localManifest == nullptr || _tempManifest == nullptr || _remoteManifest == nullptr) {
        _initialised = false;
        replaceManifest(&_localManifest, nullptr);
        replaceManifest(&_tempManifest, nullptr);
        replaceManifest(&_remoteManifest, nullptr);
    }
}

// Picks between the manifest at _manifestUrl and the one stored by an earlier update. Each local
// pointer owns its creation reference, so every path either hands that reference to _localManifest
// or releases it.
void AssetsManagerEx::chooseLocalManifest() {
    Manifest* cached = nullptr;
    if (FileUtils::getInstance()->isFileExist(_cachedManifestPath)) {
        cached = new (std::nothrow) Manifest();
        if (cached != nullptr) {
            cached->loadFile(_cachedManifestPath);
            if (!cached->isLoaded()) {
                FileUtils::getInstance()->removeFile(_cachedManifestPath);
                cached->release();
                cached = nullptr;
            }
        }
    }
    _localManifest->loadFile(_manifestUrl);
    if (_localManifest->isLoaded() && cached != nullptr) {
        // Versions compare part by part, numbers as numbers: 1.0.10 is newer than 1.0.2.
        if (compareUpdateVersions(_localManifest->getVersion(), cached->getVersion()) <= 0) {
            // The stored manifest's creation reference passes straight to the member; nulling the
            // local pointer keeps the release below from dropping it again.
            _localManifest->release();
            _localManifest = cached;
            cached = nullptr;
        } else {
            // The application's own manifest is newer: earlier downloads must not shadow it.
            FileUtils::getInstance()->removeDirectory(_storagePath);
            FileUtils::getInstance()->createDirectory(_storagePath);
        }
    }
    if (cached != nullptr) cached->release();
    if (_localManifest->isLoaded()) {
        _localManifest->applySearchPaths();
    } else {
        dispatchUpdateEvent(EventAssetsManagerEx::LOCAL_MANIFEST_MISSING);
    }
}

void AssetsManagerEx::checkUpdate() {
    if (!_initialised || !_localManifest->isLoaded()) {
        dispatchUpdateEvent(EventAssetsManagerEx::LOCAL_MANIFEST_MISSING);
        return;
    }
    switch (_state) {
    case State::IDLE:
    case State::VERSION_WANTED:
        fetchVersionFile();
        break;
    // The comparison has already been made, so the known answer is repeated without touching the
    // network.
    case State::UPDATE_AVAILABLE:
    case State::FAILED:
        dispatchUpdateEvent(EventAssetsManagerEx::NEW_VERSION);
        break;
    case State::CURRENT:
        dispatchUpdateEvent(EventAssetsManagerEx::NO_UPDATE_NEEDED);
        break;
    default:
        break;
    }
}

// Enters the sequence at the step the state stands for, after raising _waitToUpdate. That flag is
// what carries later steps on from a finished check into the downloads; checkUpdate leaves it
// alone.
void AssetsManagerEx::update() {
    if (!_initialised || !_localManifest->isLoaded()) {
        dispatchUpdateEvent(EventAssetsManagerEx::LOCAL_MANIFEST_MISSING);
        return;
    }
    _waitToUpdate = true;
    switch (_state) {
    case State::IDLE:
        _state = State::VERSION_WANTED;
        fetchVersionFile();
        break;
    case State::VERSION_WANTED:
        fetchVersionFile();
        break;
    case State::VERSION_FETCHED:
        onVersionFetched();
        break;
    case State::MANIFEST_WANTED:
        fetchManifestFile();
        break;
    case State::MANIFEST_FETCHED:
        onManifestFetched();
        break;
    case State::UPDATE_AVAILABLE:
    case State::FAILED:
        if (_remoteManifest != nullptr && _remoteManifest->isLoaded()) {
            beginUpdate();
        } else {
            // replaceManifest adds the slot's own reference, so the creation reference is given to
            // the autorelease pool.
            if (_remoteManifest == nullptr) replaceManifest(&_remoteManifest, autoreleased(new Manifest()));
            _state = State::MANIFEST_WANTED;
            fetchManifestFile();
        }
        break;
    case State::DOWNLOADING:
    case State::UNPACKING:
    case State::CURRENT:
        // Work is already running or nothing is left to fetch, so the request is dropped instead
        // of lingering into a later check.
        _waitToUpdate = false;
        break;
    // While a document is being fetched nothing is started here: the flag raised above makes its
    // completion handler carry on into the update.
    default:
        break;
    }
}

void AssetsManagerEx::noteTransport(const std::string& url) {
    if (_toldPlainHttp || url.compare(0, 8, "https://") == 0) return;
    _toldPlainHttp = true;
    log("AssetsManagerEx: %s is not https: this update is not authenticated", url.c_str());
}

void AssetsManagerEx::fetchVersionFile() {
    if (_state != State::IDLE && _state != State::VERSION_WANTED) return;
    const std::string& url = _localManifest->getVersionFileUrl();
    // The version file is only a shortcut. Without one, the full manifest is fetched and its
    // version compared instead.
    if (url.empty()) {
        _state = State::MANIFEST_WANTED;
        fetchManifestFile();
        return;
    }
    // The state changes before the task is created, because a task can fail at once and call back
    // from inside createDownloadFileTask. Set afterwards, it would overwrite the state chosen by
    // the error handler.
    _state = State::FETCHING_VERSION;
    noteTransport(url);
    // A small document: a partial copy from an earlier run would only mix two versions.
    FileUtils::getInstance()->removeFile(_cachedVersionPath + ".tmp");
    _downloader->createDownloadFileTask(url, _cachedVersionPath, VERSION_ID);
}

void AssetsManagerEx::onVersionFetched() {
    if (_state != State::VERSION_FETCHED) return;
    _remoteManifest->loadVersionFile(_cachedVersionPath);
    // An unreadable version file is not an error for the listeners; the manifest decides instead,
    // just as when the download of the version file fails.
    if (!_remoteManifest->isVersionLoaded()) {
        _state = State::MANIFEST_WANTED;
        fetchManifestFile();
    } else if (_localManifest->sameVersionAs(_remoteManifest)) {
        _state = State::CURRENT;
        dispatchUpdateEvent(EventAssetsManagerEx::NO_UPDATE_NEEDED);
    } else {
        _state = State::UPDATE_AVAILABLE;
        dispatchUpdateEvent(EventAssetsManagerEx::NEW_VERSION);
        if (_waitToUpdate) {
            _state = State::MANIFEST_WANTED;
            fetchManifestFile();
        }
    }
}

void AssetsManagerEx::fetchManifestFile() {
    if (_state != State::MANIFEST_WANTED) return;
    const std::string& url = _localManifest->getManifestFileUrl();
    if (url.empty()) {
        dispatchUpdateEvent(EventAssetsManagerEx::MANIFEST_FETCH_ERROR);
        _state = State::IDLE;
        return;
    }
    _state = State::FETCHING_MANIFEST;
    noteTransport(url);
    FileUtils::getInstance()->removeFile(_tempManifestPath + ".tmp");
    _downloader->createDownloadFileTask(url, _tempManifestPath, MANIFEST_ID);
}

// Decides on the full manifest, which is reached either directly or after the version file
// promised something new. A manifest that does not parse returns the machine to IDLE, so the next
// call starts over with the version file.
void AssetsManagerEx::onManifestFetched() {
    if (_state != State::MANIFEST_FETCHED) return;
    _remoteManifest->loadFile(_tempManifestPath);
    if (!_remoteManifest->isLoaded()) {
        dispatchUpdateEvent(EventAssetsManagerEx::MANIFEST_PARSE_ERROR);
        _state = State::IDLE;
        return;
    }
    for (const auto& entry : _remoteManifest->getAssetTable()) {
        if (!isMd5Hex(entry.second.md5)) {
            log("AssetsManagerEx: %s has assets without an md5 of 32 hex digits (\"%s\"): they cannot be checked",
                _tempManifestPath.c_str(), entry.first.c_str());
            // One example is enough for the log. The update goes on, and onSuccess compares no
            // digest for such an asset.
            break;
        }
    }
    if (_localManifest->sameVersionAs(_remoteManifest)) {
        _state = State::CURRENT;
        dispatchUpdateEvent(EventAssetsManagerEx::NO_UPDATE_NEEDED);
    } else {
        _state = State::UPDATE_AVAILABLE;
        dispatchUpdateEvent(EventAssetsManagerEx::NEW_VERSION);
        // A listener that calls update from the event above has already started the batch, and
        // beginUpdate cleared the flag, so it is not started twice.
        if (_waitToUpdate) beginUpdate();
    }
}

// Turns an accepted remote manifest into a batch of downloads, either by resuming the unfinished
// run recorded in the temporary manifest or by comparing the local and remote manifests afresh.
// The counters and tables are reset first, since the callbacks start using them as soon as tasks
// are queued.
void AssetsManagerEx::beginUpdate() {
    if (_state != State::UPDATE_AVAILABLE) return;
    _state = State::DOWNLOADING;
    _failedEntries.clear();
    _downloadEntries.clear();
    _compressedFiles.clear();
    _totalToDownload = _stillAwaited = 0;
    _percent = _percentByFile = 0;
    _startedCount = 0;
    _progressSeenTable.clear();
    _progressSeen = false;

    char message[160];
    // Resuming is valid only for the very version that was interrupted; progress recorded for
    // another version would mark the wrong files as finished.
    if (_tempManifest->isLoaded() && _tempManifest->sameVersionAs(_remoteManifest)) {
        _tempManifest->unfinishedDownloads(_downloadEntries);
        for (auto& entry : _downloadEntries) {
            entry.second.targetPath = _stagingPath + _tempManifest->getAssetTable().at(entry.first).path;
        }
        // Packages fetched by the interrupted run but not extracted yet are still on disk.
        for (const auto& entry : _tempManifest->getAssetTable()) {
            const ManifestAsset& asset = entry.second;
            if (asset.compressed && asset.downloadState == Manifest::DONE &&
                FileUtils::getInstance()->isFileExist(_stagingPath + asset.path)) {
                _compressedFiles.push_back(_stagingPath + asset.path);
            }
        }
        _totalToDownload = _stillAwaited = static_cast<int>(_downloadEntries.size());
        _waitToUpdate = false;
        // Everything had arrived before the interruption, so only extraction and the move remain.
        if (_downloadEntries.empty()) {
            updateSucceed();
            return;
        }
        queueAllDownloads();
        std::snprintf(message, sizeof message,
                      "Resuming from previous unfinished update, %d files remains to be finished.", _totalToDownload);
        dispatchUpdateEvent(EventAssetsManagerEx::PROGRESS, "", message);
        return;
    }
    // From here both slots hold the same object: download states set through the temporary
    // manifest also show in the remote one.
    replaceManifest(&_tempManifest, _remoteManifest);
    const auto changes = _localManifest->diffAssets(_remoteManifest);
    _waitToUpdate = false;
    // The new version is gathered beside the running one and moved in whole once complete;
    // what an earlier, abandoned version left there goes first.
    FileUtils::getInstance()->removeDirectory(_stagingPath);
    FileUtils::getInstance()->createDirectory(_stagingPath);
    // Versions can differ while the assets do not. The success path still runs, because the new
    // manifest has to become the stored one.
    if (changes.empty()) {
        updateSucceed();
        return;
    }
    const std::string& packageUrl = _remoteManifest->getPackageUrl();
    for (const auto& change : changes) {
        const ManifestAsset& asset = change.second.asset;
        // Removed assets leave the storage directory when the new version moves in.
        if (change.second.type == Manifest::REMOVED) continue;
        FileUtils::getInstance()->createDirectory(assetsManagerExParent(_stagingPath + asset.path));
        // The address is a plain concatenation with no separator added here, so one must already
        // be part of the package URL or the asset path.
        _downloadEntries[change.first] = DownloadEntry{packageUrl + asset.path, _stagingPath + asset.path, change.first};
    }
    // Unchanged assets are marked done so that a resume lists only the real work: with 10 assets
    // and 2 changed, 8 are done before the first download.
    for (const auto& entry : _remoteManifest->getAssetTable()) {
        if (changes.find(entry.first) == changes.end()) _tempManifest->setAssetState(entry.first, Manifest::DONE);
    }
    // What is already current is recorded at once, so that a kill from here on resumes.
    _tempManifest->writeToFile(_tempManifestPath);
    _totalToDownload = _stillAwaited = static_cast<int>(_downloadEntries.size());
    queueAllDownloads();
    std::snprintf(message, sizeof message, "Start to update %d files from remote package.", _totalToDownload);
    dispatchUpdateEvent(EventAssetsManagerEx::PROGRESS, "", message);
}

void AssetsManagerEx::queueAllDownloads() {
    if (!_downloadEntries.empty()) noteTransport(_downloadEntries.begin()->second.sourceUrl);
    // Copied: an entry that fails at once re-enters the maps while this runs.
    const auto entries = _downloadEntries;
    for (const auto& entry : entries) {
        _downloader->createDownloadFileTask(entry.second.sourceUrl, entry.second.targetPath, entry.second.assetId);
    }
}

// The two documents report percent by bytes, so 50 of 200 gives 25. For assets _percent counts how
// many have begun, not how much has arrived.
void AssetsManagerEx::onProgress(double total, double downloaded, const std::string&, const std::string& customId) {
    if (customId == VERSION_ID || customId == MANIFEST_ID) {
        _percent = static_cast<float>(downloaded * 100.0 / total);
        dispatchUpdateEvent(EventAssetsManagerEx::PROGRESS, customId);
        return;
    }
    auto seen = _progressSeenTable.find(customId);
    if (seen != _progressSeenTable.end()) {
        seen->second = downloaded;
    } else {
        _tempManifest->setAssetState(customId, Manifest::IN_PROGRESS);
        _progressSeenTable[customId] = downloaded;
        ++_startedCount;
        _progressSeen = true;
    }
    if (_progressSeen && _state == State::DOWNLOADING) {
        // Integer division keeps whole percents: 3 of 7 assets begun gives 300 / 7 = 42. An event
        // goes out only when that whole number changes, so repeated reports for one asset stay
        // quiet.
        const float p = _totalToDownload == 0 ? 0.0f : static_cast<float>(_startedCount * 100 / _totalToDownload);
        if (static_cast<int>(p) != static_cast<int>(_percent)) {
            _percent = p;
            dispatchUpdateEvent(EventAssetsManagerEx::PROGRESS, customId);
        }
    }
}

// Routes a finished download by its identifier. An asset is verified and recorded before it is
// counted, so the last one to arrive can close the batch with the temporary manifest already up to
// date.
void AssetsManagerEx::onSuccess(const std::string&, const std::string& storagePath, const std::string& customId) {
    if (customId == VERSION_ID) {
        _state = State::VERSION_FETCHED;
        onVersionFetched();
        return;
    }
    if (customId == MANIFEST_ID) {
        _state = State::MANIFEST_FETCHED;
        onManifestFetched();
        return;
    }
    const Manifest* remote = _remoteManifest;
    if (remote != nullptr) {
        auto asset = remote->getAssetTable().find(customId);
        if (asset != remote->getAssetTable().end()) {
            // The file is what the game runs next: it must be the one the manifest names.
            if (isMd5Hex(asset->second.md5)) {
                const std::string actual = fileMd5Hex(storagePath);
                // An empty digest is treated as a mismatch. Letter case is ignored because hex
                // digits may be written either way.
                if (actual.empty() || strcasecmp(actual.c_str(), asset->second.md5.c_str()) != 0) {
                    FileUtils::getInstance()->removeFile(storagePath);
                    // assetFailed does the counting for this asset, so returning here keeps
                    // _stillAwaited from being lowered twice.
                    assetFailed(customId, "MD5 of " + storagePath + " does not match the manifest",
                                network::DownloadTask::ERROR_FILE_OP, 0);
                    return;
                }
            }
            _tempManifest->setAssetState(customId, Manifest::DONE);
            // Written after each asset, so a kill costs only the downloads still open at that
            // moment.
            _tempManifest->writeToFile(_tempManifestPath);
            if (asset->second.compressed) _compressedFiles.push_back(storagePath);
        }
    }
    if (_downloadEntries.find(customId) != _downloadEntries.end()) {
        --_stillAwaited;
        // Counts settled assets, failures included: with 8 in the batch and 5 still awaited, the
        // value is 3 * 100 / 8 = 37.5.
        _percentByFile = _totalToDownload == 0
                             ? 100.0f
                             : static_cast<float>(_totalToDownload - _stillAwaited) * 100.0f / _totalToDownload;
        dispatchUpdateEvent(EventAssetsManagerEx::PROGRESS);
    }
    dispatchUpdateEvent(EventAssetsManagerEx::ASSET_DONE, customId);
    // Must come before endBatch. In a retry the asset is still listed from its earlier failure,
    // and left there it would make a complete batch look failed.
    _failedEntries.erase(customId);
    if (_stillAwaited <= 0) endBatch();
}

void AssetsManagerEx::onError(const network::DownloadTask& task, int errorCode, int errorCodeInternal,
                              const std::string& errorStr) {
    if (task.identifier == VERSION_ID) {
        // A missing version file is no reason to give up; the full manifest answers the same
        // question.
        _state = State::MANIFEST_WANTED;
        fetchManifestFile();
        return;
    }
    if (task.identifier == MANIFEST_ID) {
        dispatchUpdateEvent(EventAssetsManagerEx::MANIFEST_FETCH_ERROR, task.identifier, errorStr, errorCode,
                            errorCodeInternal);
        // Back to where update can fetch it again.
        _state = State::MANIFEST_WANTED;
        return;
    }
    assetFailed(task.identifier, errorStr, errorCode, errorCodeInternal);
}

// Common end for a failed transfer and a failed digest. The entry is kept with its address and
// target so that downloadFailedAssets can queue it again unchanged.
void AssetsManagerEx::assetFailed(const std::string& assetId, const std::string& message, int code, int internal) {
    auto entry = _downloadEntries.find(assetId);
    const bool awaited = entry != _downloadEntries.end();
    if (awaited) _failedEntries.emplace(assetId, entry->second);
    dispatchUpdateEvent(EventAssetsManagerEx::ASSET_ERROR, assetId, message, code, internal);
    // A failure settles its asset too, so a batch with failures still ends.
    if (awaited && _state == State::DOWNLOADING) {
        // Of 5 assets, 3 successes and 2 failures bring the count to 0, and endBatch then finds 2
        // entries to retry.
        --_stillAwaited;
        if (_stillAwaited <= 0) endBatch();
    }
}

void AssetsManagerEx::endBatch() {
    // Only a running batch can be ended, so a late callback that arrives after the state has moved
    // on changes nothing.
    if (_state != State::DOWNLOADING) return;
    if (_failedEntries.empty()) {
        updateSucceed();
        return;
    }
    _tempManifest->writeToFile(_tempManifestPath);
    unzipDownloadedPackages();
    // Set before the event, because downloadEntries refuses to start while the state is
    // DOWNLOADING and a listener may ask for the retry from inside this event.
    _state = State::FAILED;
    dispatchUpdateEvent(EventAssetsManagerEx::UPDATE_INCOMPLETE);
}

void AssetsManagerEx::updateSucceed() {
    // The new manifest takes over only once every package is extracted: a run killed
    // before that resumes from the temporary manifest.
    _state = State::UNPACKING;
    auto* job = new UnzipJob();
    // The paths move into the job, so the extracting closure works on the job alone and shares no
    // member with the updater.
    job->files.swap(_compressedFiles);
    retain();  // until the result is delivered
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskType::TASK_OTHER,
        [this, job](void*) {
            onUnzipFinished(job);
            // The job is freed after its result has been read, and the reference is dropped last,
            // since that may destroy the updater.
            delete job;
            release();
        },
        nullptr,
        [job]() {
            for (const std::string& file : job->files) {
                if (!unzipPackage(file)) {
                    job->failedFile = file;
                    // Extraction stops at the first failure. That package and those after it stay
                    // on disk, where a resumed run can find them.
                    break;
                }
                std::remove(file.c_str());
            }
        });
}

void AssetsManagerEx::onUnzipFinished(UnzipJob* job) {
    if (!job->failedFile.empty()) {
        _state = State::FAILED;
        dispatchUpdateEvent(EventAssetsManagerEx::UNZIP_ERROR, "", "Unable to decompress file " + job->failedFile);
        return;
    }
    // The manifest's arrival in the staging directory is the moment the new version is
    // chosen; a run killed after it finishes the move at its start.
    const std::string staged = _stagingPath + MANIFEST_FILENAME;
    FileUtils* files = FileUtils::getInstance();
    files->createDirectory(_stagingPath);
    // A staged manifest may remain from an attempt whose move failed. The temporary file was
    // renamed away at that time, so finding the staged one counts as success.
    const bool chosen = files->isFileExist(staged) || files->renameFile(_tempManifestPath, staged);
    if (!chosen) log("AssetsManagerEx: cannot move %s to %s", _tempManifestPath.c_str(), staged.c_str());
    if (!chosen || !finishStagedUpdate()) {
        _state = State::FAILED;
        dispatchUpdateEvent(EventAssetsManagerEx::UPDATE_INCOMPLETE, "", "Unable to move the update into place");
        return;
    }
    if (_remoteManifest != nullptr) {
        // The local slot takes its own reference before the remote slot lets go, so the manifest
        // survives the handover.
        replaceManifest(&_localManifest, _remoteManifest);
        replaceManifest(&_remoteManifest, nullptr);
    }
    // Applied after the move, when the storage directory holds the new version's files.
    _localManifest->applySearchPaths();
    _state = State::CURRENT;
    dispatchUpdateEvent(EventAssetsManagerEx::UPDATE_DONE);
}

// Extracts on the calling thread, unlike updateSucceed, for a batch that ended with failures:
// packages that did arrive are unpacked without waiting for the retry.
void AssetsManagerEx::unzipDownloadedPackages() {
    for (const std::string& file : _compressedFiles) {
        if (!unzipPackage(file)) {
            dispatchUpdateEvent(EventAssetsManagerEx::UNZIP_ERROR, "", "Unable to decompress file " + file);
        }
        FileUtils::getInstance()->removeFile(file);
    }
    _compressedFiles.clear();
}

bool AssetsManagerEx::finishStagedUpdate() {
    FileUtils* utils = FileUtils::getInstance();
    const std::string staged = _stagingPath + MANIFEST_FILENAME;
    if (!utils->isFileExist(staged)) return false;
    Manifest* newer = new Manifest(staged);
    std::unordered_set<std::string> newerPaths;
    for (const auto& entry : newer->getAssetTable()) newerPaths.insert(entry.second.path);
    const bool loaded = newer->isLoaded();
    newer->release();
    // A marker that cannot be read names no files to move, so the staged version is discarded and
    // the stored one stays.
    if (!loaded) {
        log("AssetsManagerEx: the staged manifest %s does not load; the update is dropped", staged.c_str());
        utils->removeDirectory(_stagingPath);
        return false;
    }
    // Assets of the running version (the stored manifest's, else the application's) that the
    // new one no longer names. A path the new version names is never removed: after a kill
    // it may already hold the new file.
    Manifest* older = new Manifest(utils->isFileExist(_cachedManifestPath) ? _cachedManifestPath : _manifestUrl);
    for (const auto& entry : older->getAssetTable()) {
        if (newerPaths.count(entry.second.path) == 0) utils->removeFile(_storagePath + entry.second.path);
    }
    older->release();
    // Listed first: the walk must not see its own renames.
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(_stagingPath, error), end; !error && it != end; it.increment(error)) {
        // The staged manifest is held back because it has to move last; moved earlier, it would
        // declare a version complete while files were still waiting.
        if (it->is_regular_file(error) && it->path() != fs::path(staged)) files.push_back(it->path());
    }
    for (const fs::path& file : files) {
        if (error) break;
        // The path below staging is kept: "upd/.update/img/a.png" goes to "upd/img/a.png". Staging
        // lies inside the storage directory, and the rename replaces an old file of the same name.
        const fs::path target = fs::path(_storagePath) / file.lexically_relative(_stagingPath);
        fs::create_directories(target.parent_path(), error);
        if (!error) fs::rename(file, target, error);
    }
    // The rename of the manifest commits the version and runs only if no file operation failed.
    // Otherwise staging is left as it is for another attempt.
    if (error || !utils->renameFile(staged, _cachedManifestPath)) {
        log("AssetsManagerEx: cannot move the update from %s into place: %s", _stagingPath.c_str(),
            error ? error.message().c_str() : "the manifest stays behind");
        return false;
    }
    utils->removeDirectory(_stagingPath);
    utils->removeFile(_tempManifestPath);
    return true;
}

// Extracts beside the package, keeping the slash in the target: "upd/.update/ui/a.zip" unpacks
// into "upd/.update/ui/". A path without a separator is refused.
bool AssetsManagerEx::unzipPackage(const std::string& zipPath) {
    const size_t slash = zipPath.find_last_of("/\\");
    if (slash == std::string::npos) return false;
    return extractUpdatePackage(zipPath, zipPath.substr(0, slash + 1), false);
}

void AssetsManagerEx::downloadFailedAssets() {
    downloadEntries(_failedEntries);
}

void AssetsManagerEx::downloadEntries(const std::unordered_map<std::string, DownloadEntry>& entries) {
    if (!_initialised) {
        dispatchUpdateEvent(EventAssetsManagerEx::LOCAL_MANIFEST_MISSING);
        return;
    }
    // A running batch is not disturbed. After a completed update the remote slot is empty, so a
    // late retry request ends here.
    if (_state == State::DOWNLOADING || _remoteManifest == nullptr || !_localManifest->isLoaded() ||
        !_remoteManifest->isLoaded()) {
        return;
    }
    if (!entries.empty()) {
        _state = State::DOWNLOADING;
        // The argument may be _failedEntries itself, which shrinks as retries succeed. The copy
        // keeps the batch's own list whole, so each asset is still recognised and counted.
        _downloadEntries = entries;
        // A retry is a batch of its own: it ends when each of its entries has settled.
        _totalToDownload = _stillAwaited = static_cast<int>(entries.size());
        queueAllDownloads();
    } else if (_stillAwaited <= 0) {
        updateSucceed();
    }
}

} // namespace extension
} // namespace tessera
