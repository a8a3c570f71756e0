/*
 * Keeps typed settings in an in-memory map and saves them as one checksummed binary file. A lookup
 * or change first goes through loadLocked, which reads the file at most once per directory;
 * setters then replace the map entry and mark the store dirty, and synchronize hands dirty
 * contents to writeLocked. The loader and writer mirror each other, so a layout change must touch
 * both. Helpers named "Locked" expect the caller to hold _mutex, which also guards the getters
 * because they may trigger the load. Typed getters convert from the stored kind at read time and
 * leave the entry as it was.
 */
#include "tessera/platform/host/TSHostUserDefaults.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "tessera/core/TSLog.h"
#include "tessera/platform/host/TSHostPaths.h"

// Store file layout, all integers little-endian:
//   "TSUD" | u32 version (1) | u32 entry count
//   per entry: u8 kind | u32 key length | key | u32 value length | value
//   u32 CRC-32 of every byte before it
// Values: bool 1 byte; integer i64; float and double their IEEE bits (u32, u64);
// string and bytes as they are.

namespace tessera {

namespace {

const char kMagic[4] = {'T', 'S', 'U', 'D'};
// The loader accepts exactly this number and treats any other as damage, moving that file aside.
// Raising it therefore discards existing settings unless loadLocked also learns to read the older
// layout.
const uint32_t kVersion = 1;
const char kFileName[] = "user-defaults.bin";

// Null until the first getInstance and again after destroyInstance, so a later getInstance builds
// a fresh store that reads the file anew.
HostUserDefaults* s_instance = nullptr;

// Beside the Documents directory, as the device keeps Library/Preferences beside
// Documents, so pointing the writable area elsewhere moves the settings with it.
std::string defaultDirectory() {
    // For example "/home/u/Documents" gives "/home/u/Library/Preferences", while "/Documents" has
    // its slash at 0 and gives "/Library/Preferences".
    std::string documents = host::getDocumentsDirectory();
    size_t slash = documents.find_last_of('/');
    std::string base = slash == std::string::npos || slash == 0 ? std::string() : documents.substr(0, slash);
    return base + "/Library/Preferences";
}

// Emits the lowest byte first whatever the machine's byte order: 258 becomes 02 01 00 00.
void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putU64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Bounds-checked reader over the loaded file.
struct Reader {
    const unsigned char* p;
    size_t left;

    // All or nothing: when fewer than n bytes remain it returns false and neither copies nor
    // advances.
    bool take(void* out, size_t n) {
        if (n > left) return false;
        if (n > 0) std::memcpy(out, p, n);
        p += n;
        left -= n;
        return true;
    }
    bool u32(uint32_t& v) {
        unsigned char b[4];
        if (!take(b, 4)) return false;
        // Each byte is widened to unsigned before shifting, since b[3] << 24 as a plain int could
        // overflow into the sign bit. Bytes 02 01 00 00 give 258.
        v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    bool u64(uint64_t& v) {
        unsigned char b[8];
        if (!take(b, 8)) return false;
        v = 0;
        // Walks from the last byte down, so the most significant byte is shifted in first and ends
        // up highest.
        for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
        return true;
    }
    bool text(std::string& out) {
        uint32_t n = 0;
        // The length is compared with what remains before anything is copied, so a corrupt length
        // such as 0xFFFFFFFF fails here instead of reading past the buffer.
        if (!u32(n) || n > left) return false;
        out.assign(reinterpret_cast<const char*>(p), n);
        p += n;
        left -= n;
        return true;
    }
};

bool readWholeFile(const std::string& path, std::string& out, bool& missing) {
    missing = false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        // A file that does not exist is the normal first run, so it is reported apart from real
        // read failures and the caller can stay silent about it.
        missing = errno == ENOENT;
        return false;
    }
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    // fread returns 0 both at end of file and on error; ferror tells them apart, so a read cut
    // short is not taken for the whole file.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// write may accept only part of the data, so the loop continues from `done`; a call interrupted by
// a signal before writing anything is simply repeated.
bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Creates each missing level in turn: "/a/b" makes "/a", then "/a/b". Searching from pos + 1 steps
// over the leading slash, so the root itself is never attempted.
bool makeDirectories(const std::string& path) {
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    // EEXIST is tolerated above but is also what mkdir reports for an ordinary file of that name,
    // so the final path must still prove to be a directory.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The device store's string-to-boolean rule: leading blanks and zeros skipped,
// then Y, y, T, t or a digit 1-9 means true.
bool stringToBool(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    // One sign is accepted between the blanks and the zeros, so " -01" is true, while "0.5" stops
    // at the dot and is false.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    return i < s.size() && std::strchr("YyTt123456789", s[i]) != nullptr;
}

int clampToInt(double v) {
    // NaN compares false with both limits and would reach the cast, which is undefined for values
    // an int cannot hold; the same reason makes the limits clamp first.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

int clampToInt(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

} // namespace

HostUserDefaults* HostUserDefaults::getInstance() {
    if (s_instance == nullptr) s_instance = new HostUserDefaults();
    return s_instance;
}

void HostUserDefaults::destroyInstance() {
    if (s_instance == nullptr) return;
    // Deleting the object writes nothing by itself, so pending changes must be flushed first.
    // Pointers from earlier getInstance calls dangle afterwards.
    s_instance->synchronize();
    delete s_instance;
    s_instance = nullptr;
}

HostUserDefaults::HostUserDefaults() = default;

void HostUserDefaults::setDirectory(const std::string& directory) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!directory.empty() && directory == _directory) return;
    // Must run before _directory changes, because writeLocked builds its path from it. Dirty
    // implies loaded, so the old directory has already been resolved by then.
    if (_dirty) writeLocked();
    _directory = directory;
    _entries.clear();
    // Makes the next lookup or change read the file in the new directory.
    _loaded = false;
    _dirty = false;
}

std::string HostUserDefaults::getDirectory() const {
    std::lock_guard<std::mutex> lock(_mutex);
    // The default is resolved once and remembered, so a later change of the Documents directory
    // does not move a store whose directory was already taken.
    if (_directory.empty()) _directory = defaultDirectory();
    return _directory;
}

std::string HostUserDefaults::getFilePath() const {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_directory.empty()) _directory = defaultDirectory();
    return _directory + "/" + kFileName;
}

void HostUserDefaults::loadLocked() const {
    if (_loaded) return;
    if (_directory.empty()) _directory = defaultDirectory();
    // Set before reading, so a missing, unreadable or damaged file is handled and logged once
    // rather than at each lookup.
    _loaded = true;
    _entries.clear();
    const std::string path = _directory + "/" + kFileName;
    std::string raw;
    bool missing = false;
    if (!readWholeFile(path, raw, missing)) {
        if (!missing) log("HostUserDefaults: cannot read %s: %s", path.c_str(), std::strerror(errno));
        return;
    }

    const char* problem = nullptr;
    // Entries are collected here and moved into _entries only when the whole file has parsed, so
    // damage halfway through never leaves a partial set of settings.
    std::map<std::string, Entry> entries;
    Reader r{reinterpret_cast<const unsigned char*>(raw.data()), raw.size()};
    char magic[4];
    uint32_t version = 0, count = 0, crc = 0;
    // 16 bytes is a store with no entries: magic, version, count and checksum at 4 each. The check
    // also keeps the size subtractions below from wrapping.
    if (raw.size() < 16 || !r.take(magic, 4) || std::memcmp(magic, kMagic, 4) != 0) {
        problem = "not a user-defaults file";
    } else {
        const size_t body = raw.size() - 4;
        Reader tail{reinterpret_cast<const unsigned char*>(raw.data()) + body, 4};
        tail.u32(crc);
        // Leaves the checksum out of the entry reader's range, with the 4 magic bytes already
        // consumed. A 16-byte file has body 12 and left 8, just the version and count.
        r.left = body - 4;
        const uLong actual = crc32(0L, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(body));
        // The checksum is tested before any other field is believed, so a flipped bit is reported
        // as a mismatch and not as a strange version or length.
        if (actual != crc) problem = "checksum mismatch";
        else if (!r.u32(version) || version != kVersion) problem = "unknown version";
        else if (!r.u32(count)) problem = "truncated";
    }
    for (uint32_t i = 0; problem == nullptr && i < count; ++i) {
        uint8_t kind = 0;
        std::string key, value;
        if (!r.take(&kind, 1) || !r.text(key) || !r.text(value)) {
            problem = "truncated entry";
            break;
        }
        Entry e;
        // The kind comes straight from the file and may match no enumerator; the default case
        // below rejects such values.
        e.kind = static_cast<Kind>(kind);
        Reader v{reinterpret_cast<const unsigned char*>(value.data()), value.size()};
        uint32_t bits32 = 0;
        uint64_t bits64 = 0;
        switch (e.kind) {
        case Kind::BOOL:
            // Sizes must match exactly here and in the numeric cases below; the reader alone would
            // accept a longer value and ignore the excess.
            if (value.size() != 1) problem = "bad boolean";
            else e.integer = value[0] != 0;
            break;
        case Kind::INTEGER:
            if (value.size() != 8 || !v.u64(bits64)) problem = "bad integer";
            else e.integer = static_cast<int64_t>(bits64);
            break;
        case Kind::FLOAT: {
            float f;
            if (value.size() != 4 || !v.u32(bits32)) { problem = "bad float"; break; }
            std::memcpy(&f, &bits32, 4);
            // Widening to double is exact, so the narrowing in writeLocked restores the same
            // number.
            e.real = f;
            break;
        }
        case Kind::DOUBLE:
            if (value.size() != 8 || !v.u64(bits64)) problem = "bad double";
            else std::memcpy(&e.real, &bits64, 8);
            break;
        case Kind::STRING:
        case Kind::BYTES:
            e.bytes = std::move(value);
            break;
        default:
            problem = "unknown value kind";
        }
        if (problem == nullptr) entries[key] = std::move(e);
    }
    // Bytes left over after `count` entries mean the count and the contents disagree, so the whole
    // file is rejected.
    if (problem == nullptr && r.left != 0) problem = "trailing bytes";

    if (problem != nullptr) {
        // Keep the damaged file for inspection instead of overwriting it at the next write.
        const std::string aside = path + ".damaged";
        // On POSIX, rename replaces an existing target, so only the latest damaged file is kept.
        if (std::rename(path.c_str(), aside.c_str()) == 0)
            log("HostUserDefaults: %s is damaged (%s); moved to %s, starting empty", path.c_str(), problem,
                aside.c_str());
        else
            log("HostUserDefaults: %s is damaged (%s); starting empty", path.c_str(), problem);
        return;
    }
    _entries = std::move(entries);
}

// Serializes the whole map, then replaces the file. The map iterates in key order, so equal
// contents give identical bytes. The caller holds _mutex and has loaded the store, or entries
// still on disk would be missing from the new file.
bool HostUserDefaults::writeLocked() {
    std::string out(kMagic, 4);
    putU32(out, kVersion);
    putU32(out, static_cast<uint32_t>(_entries.size()));
    for (const auto& [key, e] : _entries) {
        std::string value;
        switch (e.kind) {
        case Kind::BOOL: value.push_back(e.integer ? 1 : 0); break;
        case Kind::INTEGER: putU64(value, static_cast<uint64_t>(e.integer)); break;
        case Kind::FLOAT: {
            float f = static_cast<float>(e.real);
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            putU32(value, bits);
            break;
        }
        case Kind::DOUBLE: {
            uint64_t bits;
            std::memcpy(&bits, &e.real, 8);
            putU64(value, bits);
            break;
        }
        case Kind::STRING:
        case Kind::BYTES: value = e.bytes; break;
        }
        out.push_back(static_cast<char>(e.kind));
        putU32(out, static_cast<uint32_t>(key.size()));
        out += key;
        putU32(out, static_cast<uint32_t>(value.size()));
        out += value;
    }
    // Computed over everything appended so far and added last, matching the loader, which checks
    // all but the final 4 bytes.
    putU32(out, static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(out.data()),
                                            static_cast<uInt>(out.size()))));

    if (!makeDirectories(_directory)) {
        log("HostUserDefaults: cannot create %s: %s", _directory.c_str(), std::strerror(errno));
        return false;
    }
    const std::string path = _directory + "/" + kFileName;
    const std::string temp = path + ".tmp";
    // O_TRUNC discards a temporary file left by an interrupted write. Mode 0600 keeps the settings
    // readable by their owner only.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        log("HostUserDefaults: cannot write %s: %s", temp.c_str(), std::strerror(errno));
        return false;
    }
    // The data must reach the disk before the rename; otherwise a power loss could leave the final
    // name pointing at incomplete contents.
    bool ok = writeAll(fd, out) && ::fsync(fd) == 0;
    // Saved at once because close may overwrite the errno of a failed write or fsync.
    const int writeErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        log("HostUserDefaults: cannot write %s: %s", path.c_str(), std::strerror(ok ? errno : writeErrno));
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself is durable only once the directory is synced.
    int dirFd = ::open(_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the new file is already in place, so failing to open or sync the directory does
    // not fail the write.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    // Cleared only after the replacement succeeded; the earlier error returns leave it set, so the
    // next synchronize tries again.
    _dirty = false;
    return true;
}

bool HostUserDefaults::synchronize() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_dirty) return true;
    return writeLocked();
}

// The pointer refers into _entries, so it is valid only while the caller keeps holding _mutex;
// getters copy or convert the value before releasing it.
const HostUserDefaults::Entry* HostUserDefaults::findLocked(const std::string& key) const {
    loadLocked();
    auto it = _entries.find(key);
    return it == _entries.end() ? nullptr : &it->second;
}

bool HostUserDefaults::hasKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    return findLocked(key) != nullptr;
}

std::optional<HostUserDefaults::Kind> HostUserDefaults::getKind(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    const Entry* e = findLocked(key);
    if (e == nullptr) return std::nullopt;
    return e->kind;
}

std::optional<bool> HostUserDefaults::getBool(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    const Entry* e = findLocked(key);
    if (e == nullptr) return std::nullopt;
    switch (e->kind) {
    case Kind::BOOL:
    case Kind::INTEGER: return e->integer != 0;
    case Kind::FLOAT:
    case Kind::DOUBLE: return e->real != 0.0;
    case Kind::STRING: return stringToBool(e->bytes);
    case Kind::BYTES: break;
    }
    return std::nullopt;
}

std::optional<int> HostUserDefaults::getInteger(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    const Entry* e = findLocked(key);
    if (e == nullptr) return std::nullopt;
    switch (e->kind) {
    case Kind::BOOL:
    // setInteger takes an int, but the file holds 64 bits, so a loaded value can exceed the range:
    // 3000000000 reads as 2147483647.
    case Kind::INTEGER: return clampToInt(static_cast<long long>(e->integer));
    case Kind::FLOAT:
    // Truncates toward zero: 3.9 reads as 3 and -3.9 as -3.
    case Kind::DOUBLE: return clampToInt(e->real);
    // Parses the leading number and ignores the rest: "12abc" gives 12. Text with no number gives
    // 0, not an empty result.
    case Kind::STRING: return clampToInt(std::strtoll(e->bytes.c_str(), nullptr, 10));
    case Kind::BYTES: break;
    }
    return std::nullopt;
}

std::optional<double> HostUserDefaults::getDouble(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    const Entry* e = findLocked(key);
    if (e == nullptr) return std::nullopt;
    switch (e->kind) {
    case Kind::BOOL:
    // Integers beyond 2^53 in magnitude may be rounded, as a double cannot represent them all.
    case Kind::INTEGER: return static_cast<double>(e->integer);
    case Kind::FLOAT:
    case Kind::DOUBLE: return e->real;
    case Kind::STRING: return std::strtod(e->bytes.c_str(), nullptr);
    case Kind::BYTES: break;
    }
    return std::nullopt;
}

std::optional<float> HostUserDefaults::getFloat(const std::string& key) const {
    // Takes no lock here, because getDouble locks _mutex and a std::mutex must not be locked twice
    // by one thread.
    auto d = getDouble(key);
    if (!d) return std::nullopt;
    return static_cast<float>(*d);
}

std::optional<std::string> HostUserDefaults::getString(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    const Entry* e = findLocked(key);
    if (e == nullptr) return std::nullopt;
    char buf[64];
    switch (e->kind) {
    case Kind::STRING: return e->bytes;
    case Kind::BOOL:
    case Kind::INTEGER:
        // Booleans share the integer field, so they read as "1" or "0".
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(e->integer));
        return std::string(buf);
    case Kind::FLOAT:
        // Seven digits hide the noise of widening: 0.1f is held as 0.10000000149..., yet prints as
        // "0.1". Sixteen digits do the same for doubles below, where 17 would print
        // 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.7g", e->real);
        return std::string(buf);
    case Kind::DOUBLE:
        std::snprintf(buf, sizeof buf, "%.16g", e->real);
        return std::string(buf);
    case Kind::BYTES: break;
    }
    return std::nullopt;
}

std::optional<std::vector<unsigned char>> HostUserDefaults::getBytes(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    const Entry* e = findLocked(key);
    // Stricter than the other getters: a string is not handed out as bytes, even though both kinds
    // live in the same field.
    if (e == nullptr || e->kind != Kind::BYTES) return std::nullopt;
    return std::vector<unsigned char>(e->bytes.begin(), e->bytes.end());
}

void HostUserDefaults::setEntry(const std::string& key, Entry entry) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Loading must come first: a later load would clear the map and lose this change. The store
    // turns dirty even when the new value equals the old one.
    loadLocked();
    _entries[key] = std::move(entry);
    _dirty = true;
}

void HostUserDefaults::setBool(const std::string& key, bool value) {
    Entry e;
    e.kind = Kind::BOOL;
    e.integer = value ? 1 : 0;
    setEntry(key, std::move(e));
}

void HostUserDefaults::setInteger(const std::string& key, int value) {
    Entry e;
    e.kind = Kind::INTEGER;
    e.integer = value;
    setEntry(key, std::move(e));
}

void HostUserDefaults::setFloat(const std::string& key, float value) {
    Entry e;
    e.kind = Kind::FLOAT;
    e.real = value;
    setEntry(key, std::move(e));
}

void HostUserDefaults::setDouble(const std::string& key, double value) {
    Entry e;
    e.kind = Kind::DOUBLE;
    e.real = value;
    setEntry(key, std::move(e));
}

void HostUserDefaults::setString(const std::string& key, const std::string& value) {
    Entry e;
    e.kind = Kind::STRING;
    e.bytes = value;
    setEntry(key, std::move(e));
}

void HostUserDefaults::setBytes(const std::string& key, const unsigned char* bytes, size_t size) {
    Entry e;
    e.kind = Kind::BYTES;
    // A null pointer or zero size stores an empty value: the key then exists, and getBytes returns
    // an empty vector rather than nothing.
    if (bytes != nullptr && size > 0) e.bytes.assign(reinterpret_cast<const char*>(bytes), size);
    setEntry(key, std::move(e));
}

void HostUserDefaults::remove(const std::string& key) {
    std::lock_guard<std::mutex> lock(_mutex);
    loadLocked();
    // Removing an absent key leaves the store clean, so it causes no file write.
    if (_entries.erase(key) > 0) _dirty = true;
}

std::string HostUserDefaults::getLanguageCode() {
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : names) {
        const char* v = std::getenv(name);
        // An empty variable counts as unset. The first non-empty one decides alone: LC_ALL=C with
        // LANG=de_DE gives "en", not "de".
        if (v == nullptr || v[0] == '\0') continue;
        std::string code;
        // Stops at the first non-letter, so "pt_BR.UTF-8" gives "pt".
        for (const char* c = v; std::isalpha(static_cast<unsigned char>(*c)); ++c)
            code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*c))));
        // "C" and "POSIX" name no language; anything else not 2-3 letters is not a code.
        if (code.size() < 2 || code.size() > 3) return "en";
        return code;
    }
    return "en";
}

} // namespace tessera
