#pragma once
// The host's stand-in for the display link and the main run loop. The display
// refreshes at 60 Hz; a display link calls its callback once every `frameInterval`
// refreshes while it is added to the run loop. In real-time mode the run loop waits
// for each refresh on the monotonic clock; in deterministic mode it steps a fixed
// 1/60 s of display time per refresh without waiting, so runs repeat exactly.
// Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "tessera/core/TSRef.h"

namespace tessera {
namespace host {

class HostDisplayLink : public Ref {
public:
    using Callback = std::function<void()>;

    // Not yet added to any run loop; frame interval 1.
    static HostDisplayLink* create(const Callback& callback);

    // Refreshes per frame. Below 1 the link fires on every refresh.
    void setFrameInterval(int interval) { _frameInterval = interval; }
    int getFrameInterval() const { return _frameInterval; }

    // Adds the link to the main run loop (retained there until invalidate).
    void addToRunLoop();
    // Removes the link from the run loop; it never fires again.
    void invalidate();
    bool isValid() const { return _valid; }

    // Number of times the callback ran.
    uint64_t getFireCount() const { return _fires; }

private:
    friend class HostRunLoop;
    HostDisplayLink() = default;
    // One display refresh: fires when this refresh is the link's `frameInterval`-th.
    void refresh();

    Callback _callback;
    int _frameInterval = 1;
    int _refreshesSinceFire = 0;
    uint64_t _fires = 0;
    bool _valid = true;
    bool _added = false;
};

class HostRunLoop {
public:
    static constexpr double REFRESH_RATE = 60.0;  // Hz

    // The main thread's run loop, created on first use.
    static HostRunLoop* getMain();

    // Deterministic mode: each refresh advances the display clock by exactly 1/60 s.
    void setDeterministic(bool deterministic) { _deterministic = deterministic; }
    bool isDeterministic() const { return _deterministic; }

    // Seconds of display time: the monotonic clock in real-time mode, refreshes / 60
    // in deterministic mode.
    double now() const;

    // One display refresh: waits for it (real-time mode only), then offers it to every
    // added link in the order they were added. Links added or invalidated by a callback
    // take effect from the next refresh.
    void runOneRefresh();
    // Refreshes until stop() is called or, when `maxRefreshes` > 0, that many have run.
    void run(uint64_t maxRefreshes = 0);
    void stop() { _stopped = true; }

    // Links currently added (valid ones only).
    size_t getDisplayLinkCount() const;
    uint64_t getRefreshCount() const { return _refreshes; }

    // Invalidates every link and resets the clocks (tests).
    void reset();

private:
    friend class HostDisplayLink;
    HostRunLoop();
    void add(HostDisplayLink* link);
    void remove(HostDisplayLink* link);

    std::vector<HostDisplayLink*> _links;  // retained
    bool _deterministic = false;
    bool _stopped = false;
    uint64_t _refreshes = 0;
    double _startTime;     // monotonic seconds at creation or reset
    double _nextRefresh;   // monotonic seconds of the next refresh (real-time mode)
};

} // namespace host
} // namespace tessera
