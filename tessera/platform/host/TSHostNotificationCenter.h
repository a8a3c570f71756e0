#pragma once
// The host's stand-in for the platform's default notification centre: observers
// register a callback under a notification name; a post calls, on the posting thread,
// every callback registered under that name at the moment of the post, in order of
// registration. Names are the platform's texts ("UIApplicationDidBecomeActiveNotification",
// "AVAudioSessionInterruptionNotification") or the engine's own ("kSAN_BadAlContext").
// Every post is recorded for tests. Thread-safe; an observer may remove itself (or
// others) from inside a callback.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tessera {
namespace host {

struct Notification {
    std::string name;
    const void* object = nullptr;          // the sender, or null
    std::map<std::string, long> userInfo;  // integer entries of the user information
};

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    void addObserver(const void* observer, const std::string& name, Callback callback);
    // Every registration of the observer.
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name);
    void post(const Notification& notification);
    void post(const std::string& name, const void* object = nullptr);

    // Names of every post so far, oldest first; clearRecords empties the list.
    std::vector<std::string> postedNames() const;
    int postCount(const std::string& name) const;
    void clearRecords();
    int observerCount(const std::string& name) const;

private:
    struct Entry {
        const void* observer;
        std::string name;
        Callback callback;
        long serial;
    };
    mutable std::recursive_mutex _mutex;
    std::vector<Entry> _entries;
    std::vector<std::string> _posted;
    long _nextSerial = 0;
};

} // namespace host
} // namespace tessera
