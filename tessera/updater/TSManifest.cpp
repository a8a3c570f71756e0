/*
 * Loads an update manifest from JSON, compares it with another and writes it back with its
 * download progress. loadFile reads everything, while loadVersionFile reads only the version
 * fields; both go through readJsonFile, which first clears the previous content. The parsed
 * document stays in _json beside the tables built from it, because writeToFile saves the document
 * and not the tables. setAssetState therefore updates both. Asset and search paths are checked
 * during loading, and one refused path discards the whole load.
 */
#include "tessera/updater/TSManifest.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>

#include "tessera/core/TSJsonDepth.h"
#include "tessera/core/TSLog.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/updater/TSUpdatePaths.h"

namespace tessera {
namespace extension {

namespace {

// Manifests nest four levels or so.
constexpr int kManifestMaxDepth = 64;

// The explicit length keeps text after an embedded zero character.
std::string manifestString(const rapidjson::Value& value) {
    return std::string(value.GetString(), value.GetStringLength());
}

// Gives null for an absent member, so callers can test presence and type in one condition. The
// object must really be a JSON object, as FindMember requires.
const rapidjson::Value* manifestMember(const rapidjson::Value& object, const char* name) {
    auto found = object.FindMember(name);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

} // namespace

Manifest::Manifest(const std::string& manifestUrl) {
    if (!manifestUrl.empty()) loadFile(manifestUrl);
}

Manifest::~Manifest() = default;

void Manifest::reset() {
    // Nothing to forget unless some load got as far as the version fields. The assets and search
    // paths are cleared only when _loaded is set.
    if (!_versionLoaded && !_loaded) return;
    _groups.clear();
    _groupVersions.clear();
    _remoteManifestUrl.clear();
    _remoteVersionUrl.clear();
    _version.clear();
    _engineVersion.clear();
    _versionLoaded = false;
    if (_loaded) {
        _assets.clear();
        _searchPaths.clear();
        _loaded = false;
    }
}

// A missing, empty, malformed or too deeply nested file leaves _json null, and the callers
// recognise failure by testing IsObject.
void Manifest::readJsonFile(const std::string& path) {
    reset();
    _json.SetNull();
    if (!FileUtils::getInstance()->isFileExist(path)) return;
    const std::string text = FileUtils::getInstance()->getStringFromFile(path);
    if (text.empty()) return;
    rapidjson::Document parsed;
    // Iterative parsing, then a bound on the nesting: manifests come from the network, and
    // writeToFile writes the document back recursively.
    parsed.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (parsed.HasParseError()) return;
    if (!jsonNestsWithin(parsed, kManifestMaxDepth)) {
        log("Manifest: %s nests deeper than %d levels; not loaded", path.c_str(), kManifestMaxDepth);
        return;
    }
    // Parsing into a local document and swapping last means _json never holds a rejected one.
    _json.Swap(parsed);
}

void Manifest::loadFile(const std::string& path) {
    readJsonFile(path);
    if (!_json.IsObject()) return;
    // Keeps the last separator: "/data/pkg/project.manifest" gives the root "/data/pkg/", to which
    // asset paths are appended directly. A name without a separator leaves the root as it was.
    const size_t separator = path.find_last_of("/\\");
    if (separator != std::string::npos) _manifestRoot = path.substr(0, separator + 1);
    if (!readManifestPart()) {
        log("Manifest: %s names a path outside its root; not loaded", path.c_str());
        _loaded = true;  // so that reset forgets the assets read so far
        reset();
        _json.SetNull();
    }
}

void Manifest::loadVersionFile(const std::string& path) {
    readJsonFile(path);
    if (_json.IsObject()) readVersionPart();
}

// A field that is absent or of the wrong type is skipped and stays empty, as reset left it.
void Manifest::readVersionPart() {
    if (const rapidjson::Value* v = manifestMember(_json, "remoteManifestUrl"); v && v->IsString()) {
        _remoteManifestUrl = manifestString(*v);
    }
    if (const rapidjson::Value* v = manifestMember(_json, "remoteVersionUrl"); v && v->IsString()) {
        _remoteVersionUrl = manifestString(*v);
    }
    if (const rapidjson::Value* v = manifestMember(_json, "version"); v && v->IsString()) {
        _version = manifestString(*v);
    }
    if (const rapidjson::Value* v = manifestMember(_json, "groupVersions"); v && v->IsObject()) {
        for (auto member = v->MemberBegin(); member != v->MemberEnd(); ++member) {
            const std::string name = manifestString(member->name);
            // The vector keeps the file's order, which sameVersionAs relies on; the map serves
            // lookup by name. A version that is not a string counts as "0".
            _groups.push_back(name);
            _groupVersions.emplace(name, member->value.IsString() ? manifestString(member->value) : "0");
        }
    }
    if (const rapidjson::Value* v = manifestMember(_json, "engineVersion"); v && v->IsString()) {
        _engineVersion = manifestString(*v);
    }
    _versionLoaded = true;
}

bool Manifest::readManifestPart() {
    readVersionPart();
    if (const rapidjson::Value* v = manifestMember(_json, "packageUrl"); v && v->IsString()) {
        _packageUrl = manifestString(*v);
        // The slash lets unfinishedDownloads join URL and asset path directly. An empty URL stays
        // empty.
        if (!_packageUrl.empty() && _packageUrl.back() != '/') _packageUrl += '/';
    }
    if (const rapidjson::Value* v = manifestMember(_json, "assets"); v && v->IsObject()) {
        for (auto member = v->MemberBegin(); member != v->MemberEnd(); ++member) {
            const std::string key = manifestString(member->name);
            ManifestAsset asset;
            // The key doubles as the path unless the entry has a "path" string of its own.
            asset.path = key;
            if (member->value.IsObject()) {
                const rapidjson::Value& object = member->value;
                if (const rapidjson::Value* f = manifestMember(object, "md5"); f && f->IsString()) {
                    asset.md5 = manifestString(*f);
                }
                if (const rapidjson::Value* f = manifestMember(object, "path"); f && f->IsString()) {
                    asset.path = manifestString(*f);
                }
                if (const rapidjson::Value* f = manifestMember(object, "compressed"); f && f->IsBool()) {
                    asset.compressed = f->GetBool();
                }
                // Read back so that progress recorded by setAssetState and saved by writeToFile
                // survives a reload.
                if (const rapidjson::Value* f = manifestMember(object, "downloadState"); f && f->IsInt()) {
                    asset.downloadState = f->GetInt();
                }
            }
            // Returning here leaves _loaded false, and loadFile then throws away what was read so
            // far.
            if (!isSafeUpdatePath(asset.path)) return false;
            // emplace keeps the first entry when a key occurs twice.
            _assets.emplace(key, asset);
        }
    }
    if (const rapidjson::Value* v = manifestMember(_json, "searchPaths"); v && v->IsArray()) {
        for (const rapidjson::Value& element : v->GetArray()) {
            if (!element.IsString()) continue;
            const std::string path = manifestString(element);
            if (!isSafeUpdatePath(path, true)) return false;
            _searchPaths.push_back(path);
        }
    }
    _loaded = true;
    return true;
}

// Compares the version, then the groups in order with their versions: groups a, b and b, a count
// as different. Assets and the engine version play no part, and a null manifest gives false.
bool Manifest::sameVersionAs(const Manifest* other) const {
    if (other == nullptr || _version != other->_version || _groups.size() != other->_groups.size()) return false;
    for (size_t i = 0; i < _groups.size(); ++i) {
        const std::string& name = _groups[i];
        if (name != other->_groups[i]) return false;
        auto mine = _groupVersions.find(name);
        auto theirs = other->_groupVersions.find(name);
        if (mine == _groupVersions.end() || theirs == other->_groupVersions.end() || mine->second != theirs->second) {
            return false;
        }
    }
    return true;
}

// Called on the older manifest; newer must not be null. With md5 values a:1, b:2 here and b:3, c:4
// there, a is REMOVED, b is CHANGED and c is ADDED. A removed entry carries the old asset, the
// others the new one. Under the same key only the md5 decides, so a different path alone is not
// reported.
std::unordered_map<std::string, Manifest::AssetChange> Manifest::diffAssets(const Manifest* newer) const {
    std::unordered_map<std::string, AssetChange> changes;
    const auto& newerAssets = newer->getAssetTable();
    for (const auto& entry : _assets) {
        auto found = newerAssets.find(entry.first);
        if (found == newerAssets.end()) {
            changes[entry.first] = AssetChange{entry.second, REMOVED};
        } else if (found->second.md5 != entry.second.md5) {
            changes[entry.first] = AssetChange{found->second, CHANGED};
        }
    }
    for (const auto& entry : newerAssets) {
        if (_assets.find(entry.first) == _assets.end()) changes[entry.first] = AssetChange{entry.second, ADDED};
    }
    return changes;
}

void Manifest::unfinishedDownloads(std::unordered_map<std::string, DownloadEntry>& entries) const {
    for (const auto& entry : _assets) {
        if (entry.second.downloadState == DONE) continue;
        // emplace leaves an entry already in the map under this key untouched.
        entries.emplace(entry.first,
                        DownloadEntry{_packageUrl + entry.second.path, _manifestRoot + entry.second.path, entry.first});
    }
}

// Search paths are relative to the manifest's root; an empty one yields the root itself.
std::string Manifest::normalisedSearchPath(const std::string& path) const {
    std::string normal = path;
    if (!normal.empty() && normal.back() != '/') normal += '/';
    return _manifestRoot + normal;
}

// The root comes first, then the manifest's paths from last to first: a, b gives root, b, a.
// Inserting these one by one at the front of a list would produce the order applySearchPaths sets.
std::vector<std::string> Manifest::getSearchPaths() const {
    std::vector<std::string> paths{_manifestRoot};
    for (auto it = _searchPaths.rbegin(); it != _searchPaths.rend(); ++it) paths.push_back(normalisedSearchPath(*it));
    return paths;
}

void Manifest::applySearchPaths() const {
    std::vector<std::string> paths = FileUtils::getInstance()->getSearchPaths();
    paths.insert(paths.begin(), _manifestRoot);
    // Going backwards while inserting at the front keeps the manifest's order: a, b before an
    // existing x ends as a, b, root, x. The first path listed is thus searched first.
    for (auto it = _searchPaths.rbegin(); it != _searchPaths.rend(); ++it) {
        paths.insert(paths.begin(), normalisedSearchPath(*it));
    }
    FileUtils::getInstance()->setSearchPaths(paths);
}

// An unknown key is ignored. The table is updated first, then the document if it has a matching
// entry.
void Manifest::setAssetState(const std::string& key, int state) {
    auto found = _assets.find(key);
    if (found == _assets.end()) return;
    found->second.downloadState = state;
    if (!_json.IsObject()) return;
    auto assets = _json.FindMember("assets");
    if (assets == _json.MemberEnd() || !assets->value.IsObject()) return;
    auto& allocator = _json.GetAllocator();
    for (auto member = assets->value.MemberBegin(); member != assets->value.MemberEnd(); ++member) {
        // The loop runs on after a match, so a key repeated in the document is updated at each
        // place. Entries that are not objects have nowhere to store a state.
        if (manifestString(member->name) != key || !member->value.IsObject()) continue;
        auto field = member->value.FindMember("downloadState");
        if (field != member->value.MemberEnd() && field->value.IsInt()) {
            field->value.SetInt(state);
        } else {
            // The new member must use the document's own allocator, which owns the memory of the
            // tree.
            member->value.AddMember("downloadState", rapidjson::Value(state), allocator);
        }
    }
}

// Writes to a side file and renames it over the target, so a failure midway leaves the previous
// file as it was.
bool Manifest::writeToFile(const std::string& path) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    _json.Accept(writer);
    const std::string temporary = path + ".writing";
    FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr) return false;
    bool written = std::fwrite(buffer.GetString(), 1, buffer.GetSize(), file) == buffer.GetSize() &&
                   std::fputc('\n', file) != EOF;
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // too, because buffered bytes may fail to reach the disk only at this point.
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace extension
} // namespace tessera
