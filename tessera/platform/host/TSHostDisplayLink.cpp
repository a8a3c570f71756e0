/*
 * Steps the main loop at the display rate and lets display links call back on a share of those
 * steps. A link is retained by the loop from addToRunLoop until invalidate, so its creator may
 * drop its own reference meanwhile. The refresh is counted before posted work, movies and
 * callbacks run, so in deterministic mode they all read the new time from now().
 */
#include "tessera/platform/host/TSHostDisplayLink.h"

#include "tessera/platform/host/TSHostMovie.h"
#include "tessera/platform/host/TSHostWebView.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace tessera {
namespace host {

namespace {
double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

HostDisplayLink* HostDisplayLink::create(const Callback& callback) {
    auto* link = new HostDisplayLink();
    link->_callback = callback;
    link->autorelease();
    return link;
}

void HostDisplayLink::addToRunLoop() {
    // A second call changes nothing, so the loop holds a link once and retains it once; an
    // invalidated link cannot come back.
    if (!_valid || _added) return;
    _added = true;
    HostRunLoop::getMain()->add(this);
}

void HostDisplayLink::invalidate() {
    if (!_valid) return;
    _valid = false;
    if (_added) {
        _added = false;
        HostRunLoop::getMain()->remove(this);  // may delete this
    }
}

void HostDisplayLink::refresh() {
    if (!_valid) return;
    ++_refreshesSinceFire;
    // With an interval of 2 the counter reaches 1 and returns, then reaches 2 and fires, so the
    // callback runs on every second refresh.
    if (_refreshesSinceFire < std::max(_frameInterval, 1)) return;
    _refreshesSinceFire = 0;
    ++_fires;
    if (_callback) _callback();
}

HostRunLoop* HostRunLoop::getMain() {
    static HostRunLoop* s_main = new HostRunLoop();
    return s_main;
}

HostRunLoop::HostRunLoop() : _startTime(monotonicSeconds()), _nextRefresh(_startTime) {}

double HostRunLoop::now() const {
    // After 90 refreshes this reads 1.5 s, however long they really took.
    if (_deterministic) return double(_refreshes) / REFRESH_RATE;
    return monotonicSeconds() - _startTime;
}

void HostRunLoop::add(HostDisplayLink* link) {
    link->retain();
    _links.push_back(link);
}

void HostRunLoop::remove(HostDisplayLink* link) {
    auto it = std::find(_links.begin(), _links.end(), link);
    if (it == _links.end()) return;
    // The entry leaves the list before the release, which may delete the link.
    _links.erase(it);
    link->release();
}

size_t HostRunLoop::getDisplayLinkCount() const {
    return size_t(std::count_if(_links.begin(), _links.end(), [](HostDisplayLink* l) { return l->isValid(); }));
}

void HostRunLoop::runOneRefresh() {
    if (!_deterministic) {
        const double now = monotonicSeconds();
        if (_nextRefresh > now) {
            std::this_thread::sleep_for(std::chrono::duration<double>(_nextRefresh - now));
        }
        // A late frame does not make later ones hurry to catch up.
        _nextRefresh = std::max(_nextRefresh, now) + 1.0 / REFRESH_RATE;
    }
    ++_refreshes;
    // Work posted for this turn (web view and movie player notices) runs before the frame,
    // and playing movies catch up with the display clock.
    runMainTurn();
    advanceMoviePlayers();
    // A callback may add or invalidate links: work on a retained snapshot.
    std::vector<HostDisplayLink*> links = _links;
    // A link invalidated earlier in this pass is still in the snapshot, but its refresh() returns
    // at once.
    for (HostDisplayLink* link : links) link->retain();
    for (HostDisplayLink* link : links) link->refresh();
    for (HostDisplayLink* link : links) link->release();
}

void HostRunLoop::run(uint64_t maxRefreshes) {
    // A stop() made before run() is forgotten here; it counts only while the loop is running.
    _stopped = false;
    uint64_t done = 0;
    while (!_stopped && (maxRefreshes == 0 || done < maxRefreshes)) {
        runOneRefresh();
        ++done;
    }
    _stopped = false;
}

void HostRunLoop::reset() {
    // invalidate() erases from _links, so the loop walks a copy.
    std::vector<HostDisplayLink*> links = _links;
    for (HostDisplayLink* link : links) link->invalidate();
    _refreshes = 0;
    _startTime = monotonicSeconds();
    _nextRefresh = _startTime;
    _stopped = false;
}

} // namespace host
} // namespace tessera
