#pragma once
// The frame clock: owns the display link on the main run loop and calls the
// director's main loop on every tick, after making the GL view's context current.

#include "tessera/core/TSRef.h"

namespace tessera {

namespace host {
class HostDisplayLink;
}

class GLView;

// The GL view that platform input and the frame clock serve: the director's view.
GLView* platformOpenGLView();
// Stand-in used while the director has no view of its own to hand out (not retained).
void setPlatformFallbackView(GLView* view);

class TSDirectorCaller : public Ref {
public:
    // Created on first use.
    static TSDirectorCaller* sharedDirectorCaller();
    // stopMainLoop, release and forget the shared instance.
    static void destroy();

    // Replaces any display link with a new one at `interval`.
    void startMainLoop();
    void stopMainLoop();
    // Refreshes per frame = trunc(seconds x 60); always (re)starts the clock.
    void setAnimationInterval(double interval);
    // One tick of the display link.
    void doCaller();

    int getInterval() const { return _interval; }
    void setInterval(int interval) { _interval = interval; }
    // The current display link, or null.
    host::HostDisplayLink* getDisplayLink() const { return _displayLink; }

    ~TSDirectorCaller() override;

private:
    TSDirectorCaller() = default;

    host::HostDisplayLink* _displayLink = nullptr;  // owned
    int _interval = 1;                              // display refreshes per frame
};

} // namespace tessera
