#pragma once
// The drawing surface seen from the portable side: frame size, design resolution and
// its policy, scale and viewport, scissor helpers, the GL context attributes, and the
// entry point for platform touches (15 process-wide touch slots). The platform backend
// derives the concrete view (GLViewImpl).

#include <string>
#include <vector>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSRef.h"

namespace tessera {

class Touch;

// Bit counts of the GL context that views are created with (process-wide).
struct GLContextAttrs {
    int redBits;
    int greenBits;
    int blueBits;
    int alphaBits;
    int depthBits;
    int stencilBits;
};

enum class ResolutionPolicy {
    EXACT_FIT = 0,  // both axes stretched to the frame
    NO_BORDER = 1,  // the design area covers the frame; edges are cut off
    SHOW_ALL = 2,   // the whole design area shows; borders appear
    FIXED_HEIGHT = 3,
    FIXED_WIDTH = 4,
    UNKNOWN = 5,
};

class GLView : public Ref {
public:
    // Touch slots shared by every view; a touch's id is its slot.
    static const int MAX_TOUCHES = 15;

    ~GLView() override;

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;
    virtual bool windowShouldClose() { return false; }
    // Older name of pollEvents.
    virtual void pollInputEvents() { pollEvents(); }
    virtual void pollEvents() {}

    virtual const Size& getFrameSize() const { return _screenSize; }
    // Sets frame size and design size; recomputes nothing.
    virtual void setFrameSize(float width, float height);
    virtual void setFrameZoomFactor(float zoomFactor) { (void)zoomFactor; }
    virtual float getFrameZoomFactor() const { return 1.0f; }
    virtual void setCursorVisible(bool isVisible) { (void)isVisible; }
    virtual int getRetinaFactor() const { return 1; }
    virtual bool setContentScaleFactor(float scaleFactor) {
        (void)scaleFactor;
        return false;
    }
    virtual float getContentScaleFactor() const { return 1.0f; }
    virtual bool isRetinaDisplay() const { return false; }
    // The platform view this view wraps (TSEAGLView), null in the base.
    virtual void* getEAGLView() const { return nullptr; }

    // In design points.
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;

    // A zero side is ignored. Recomputes scales and viewport and tells the director.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }

    // Sets the cameras' default viewport (pixels) from a rectangle in design points; no GL call.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    // The current GL scissor box in design points.
    virtual Rect getScissorRect() const;

    virtual void setViewName(const std::string& viewname) { _viewName = viewname; }
    const std::string& getViewName() const { return _viewName; }

    // Platform touches: `num` entries of platform id and position in frame pixels.
    virtual void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
    // Forces may be null (then 0 is recorded).
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[], float fs[], float ms[]);
    virtual void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]);

    const Rect& getViewPortRect() const { return _viewPortRect; }
    // The touches in used slots, slot 0 first.
    std::vector<Touch*> getAllTouches() const;

    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }

    static void setGLContextAttrs(GLContextAttrs& glContextAttrs);
    static GLContextAttrs getGLContextAttrs();

protected:
    GLView();

    void updateDesignResolutionSize();
    // Shared by end and cancel: `eventCode` is 2 (ended) or 3 (cancelled).
    void handleTouchesOfEndOrCancel(int eventCode, int num, intptr_t ids[], float xs[], float ys[]);

    static GLContextAttrs _glContextAttrs;

    Size _screenSize;            // frame, pixels
    Size _designResolutionSize;  // points
    Rect _viewPortRect;          // pixels: where the design area lands in the frame
    std::string _viewName;
    float _scaleX;  // pixels per design point
    float _scaleY;
    ResolutionPolicy _resolutionPolicy;
};

} // namespace tessera
