/*
 * Keeps a list of callbacks by name and calls the matching ones when that name is posted. post()
 * copies the matching entries under the lock, then runs them one by one with its lock released,
 * looking each up again by serial just before its call. Each registration is an entry of its own,
 * so an observer registered twice under a name is called twice per post.
 */
#include "tessera/platform/host/TSHostNotificationCenter.h"

#include <algorithm>

namespace tessera {
namespace host {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const void* observer, const std::string& name, Callback callback) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    // The serial tells post() whether this very registration still stands; an observer removed and
    // added again gets a new one, so its old entry isn't called.
    _entries.push_back(Entry{observer, name, std::move(callback), _nextSerial++});
}

void NotificationCenter::removeObserver(const void* observer) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                  [&](const Entry& e) { return e.observer == observer; }),
                   _entries.end());
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                  [&](const Entry& e) { return e.observer == observer && e.name == name; }),
                   _entries.end());
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::pair<long, Callback>> targets;
    {
        std::lock_guard<std::recursive_mutex> lock(_mutex);
        // Recorded even when nobody listens, so postCount() counts posts and not calls.
        _posted.push_back(notification.name);
        // A callback may add or remove entries, which would upset a walk over _entries itself; one
        // added during a post waits for the next.
        for (const Entry& e : _entries) {
            if (e.name == notification.name) targets.emplace_back(e.serial, e.callback);
        }
    }
    for (auto& target : targets) {
        // An observer removed by an earlier callback of this post is not called.
        bool still = false;
        {
            std::lock_guard<std::recursive_mutex> lock(_mutex);
            for (const Entry& e : _entries) still = still || e.serial == target.first;
        }
        if (still) target.second(notification);
    }
}

void NotificationCenter::post(const std::string& name, const void* object) {
    Notification notification;
    notification.name = name;
    notification.object = object;
    post(notification);
}

std::vector<std::string> NotificationCenter::postedNames() const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _posted;
}

int NotificationCenter::postCount(const std::string& name) const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return int(std::count(_posted.begin(), _posted.end(), name));
}

void NotificationCenter::clearRecords() {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    _posted.clear();
}

int NotificationCenter::observerCount(const std::string& name) const {
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return int(std::count_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.name == name; }));
}

} // namespace host
} // namespace tessera
