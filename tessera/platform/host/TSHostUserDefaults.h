#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tessera {

// The host's user-defaults store: typed values under string keys, kept in one file
// that synchronize() replaces atomically (temporary file, fsync, rename), so a crash
// mid-write leaves the last synchronized file whole. Values read back with the loose
// conversions the device store allows (a number stored as int reads as a double, a
// numeric string reads as a number). Thread-safe.
class HostUserDefaults {
public:
    enum class Kind : uint8_t { BOOL = 1, INTEGER = 2, FLOAT = 3, DOUBLE = 4, STRING = 5, BYTES = 6 };

    static HostUserDefaults* getInstance();
    static void destroyInstance();

    // The directory that holds the store file, created on the first synchronize. The
    // file is read on first use. Changing the directory first writes pending changes
    // to the old file; the new one is read on next use. Empty restores the default:
    // "Library/Preferences" beside the host's Documents directory, taken on first use.
    void setDirectory(const std::string& directory);
    std::string getDirectory() const;
    std::string getFilePath() const;

    bool hasKey(const std::string& key) const;
    // Kind as stored, or none when the key is missing.
    std::optional<Kind> getKind(const std::string& key) const;

    // Empty when the key is missing or its value does not convert (bytes never do,
    // and only bytes read back as bytes).
    std::optional<bool> getBool(const std::string& key) const;
    std::optional<int> getInteger(const std::string& key) const;
    std::optional<float> getFloat(const std::string& key) const;
    std::optional<double> getDouble(const std::string& key) const;
    std::optional<std::string> getString(const std::string& key) const;
    std::optional<std::vector<unsigned char>> getBytes(const std::string& key) const;

    void setBool(const std::string& key, bool value);
    void setInteger(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setDouble(const std::string& key, double value);
    void setString(const std::string& key, const std::string& value);
    void setBytes(const std::string& key, const unsigned char* bytes, size_t size);
    void remove(const std::string& key);

    // Writes the store when it changed since the last write. False (with a log line)
    // when the file cannot be written; the changes stay pending then.
    bool synchronize();

    // The user's language as a lower-case ISO 639 code, from LC_ALL, LC_MESSAGES or
    // LANG (first one set); "en" when none names a language ("C", "POSIX", unset).
    static std::string getLanguageCode();

private:
    struct Entry {
        Kind kind = Kind::STRING;
        // Numbers live in the widest field of their family; text and bytes in `bytes`.
        int64_t integer = 0;
        double real = 0.0;
        std::string bytes;
    };

    HostUserDefaults();
    void loadLocked() const;
    bool writeLocked();
    void setEntry(const std::string& key, Entry entry);
    const Entry* findLocked(const std::string& key) const;

    mutable std::mutex _mutex;
    mutable std::string _directory;
    // Filled on first use, so pointing the store elsewhere before using it never
    // reads the default file.
    mutable std::map<std::string, Entry> _entries;
    mutable bool _loaded = false;
    bool _dirty = false;
};

} // namespace tessera
