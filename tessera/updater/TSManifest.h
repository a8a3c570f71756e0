#pragma once
// One hot-update manifest: versions, remote URLs, the asset list with checksums and
// download states, and extra search paths. The JSON document is kept as read, so that
// download states can be written back into it.

#include <rapidjson/document.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "tessera/core/TSRef.h"

namespace tessera {
namespace extension {

struct ManifestAsset {
    std::string md5;
    std::string path;
    bool compressed = false;
    int downloadState = 0;
};

struct DownloadEntry {
    std::string sourceUrl;
    std::string targetPath;
    std::string assetId;
};

class Manifest : public Ref {
public:
    enum DiffType { ADDED = 0, REMOVED = 1, CHANGED = 2 };
    enum DownloadState { NOT_STARTED = 0, IN_PROGRESS = 1, DONE = 2 };

    struct AssetChange {
        ManifestAsset asset;
        int type = ADDED;
    };

    // A non-empty path is loaded at once.
    explicit Manifest(const std::string& manifestUrl = "");
    ~Manifest() override;

    // A manifest whose asset paths or search paths are not plain relative paths does not
    // load: they would be joined to the storage directory.
    void loadFile(const std::string& path);
    void loadVersionFile(const std::string& path);

    bool isVersionLoaded() const { return _versionLoaded; }
    bool isLoaded() const { return _loaded; }
    const std::string& getPackageUrl() const { return _packageUrl; }
    const std::string& getManifestFileUrl() const { return _remoteManifestUrl; }
    const std::string& getVersionFileUrl() const { return _remoteVersionUrl; }
    const std::string& getVersion() const { return _version; }
    const std::string& getEngineVersion() const { return _engineVersion; }
    const std::string& getManifestRoot() const { return _manifestRoot; }
    const std::vector<std::string>& getGroups() const { return _groups; }
    const std::unordered_map<std::string, ManifestAsset>& getAssetTable() const { return _assets; }

    bool sameVersionAs(const Manifest* other) const;
    std::unordered_map<std::string, AssetChange> diffAssets(const Manifest* newer) const;
    void unfinishedDownloads(std::unordered_map<std::string, DownloadEntry>& entries) const;
    std::vector<std::string> getSearchPaths() const;
    void applySearchPaths() const;
    void setAssetState(const std::string& key, int state);
    // Written to a temporary name first and renamed into place: false (and the file on
    // disk unchanged) when that fails.
    bool writeToFile(const std::string& path);

private:
    void reset();
    void readJsonFile(const std::string& path);
    void readVersionPart();
    bool readManifestPart();
    std::string normalisedSearchPath(const std::string& path) const;

    bool _versionLoaded = false;
    bool _loaded = false;
    std::string _manifestRoot;
    std::string _packageUrl;
    std::string _remoteManifestUrl;
    std::string _remoteVersionUrl;
    std::string _version;
    std::vector<std::string> _groups;
    std::unordered_map<std::string, std::string> _groupVersions;
    std::string _engineVersion;
    std::unordered_map<std::string, ManifestAsset> _assets;
    std::vector<std::string> _searchPaths;
    rapidjson::Document _json;
};

} // namespace extension
} // namespace tessera
