#pragma once
// The view the engine draws into: owns the GL ES 2 renderer (context, frame and render
// buffers), presents on swapBuffers, turns the platform's touches into the arrays the
// GL view expects, takes the keyboard's text for the IME dispatcher and reports the
// keyboard's show and hide notifications in design coordinates.

#include <cstdint>
#include <string>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSRef.h"
#include "tessera/platform/host/TSHostInput.h"
#include "tessera/platform/TSGLMacros.h"

namespace tessera {

class TSES2Renderer;
namespace host {
class HostSurface;
}

// Colour format names of the layer.
extern const char* const kEAGLColorFormatRGB565;
extern const char* const kEAGLColorFormatRGBA8;

class TSEAGLView : public Ref, public host::InputResponder {
public:
    // `frame` in points. Null when the surface cannot be set up.
    static TSEAGLView* viewWithFrame(const Rect& frame);
    static TSEAGLView* viewWithFrame(const Rect& frame, const std::string& pixelFormat);
    static TSEAGLView* viewWithFrame(const Rect& frame, const std::string& pixelFormat, GLuint depthFormat);
    static TSEAGLView* viewWithFrame(const Rect& frame, const std::string& pixelFormat, GLuint depthFormat,
                                     bool retainedBacking, void* sharegroup, bool multisampling,
                                     unsigned int samples);

    ~TSEAGLView() override;

    // Resizes the buffers to the view's bounds, then draws one frame at once.
    void layoutSubviews();
    // Shows the frame.
    void swapBuffers();
    // Frames shown so far.
    uint64_t getPresentCount() const { return _presentCount; }

    // Pixels: trunc(bounds x content scale).
    int getWidth() const;
    int getHeight() const;
    Size surfaceSize() const { return _size; }

    // View points to surface pixels.
    Vec2 convertPointFromViewToSurface(const Vec2& point) const;
    Rect convertRectFromViewToSurface(const Rect& rect) const;

    const Rect& getFrame() const { return _frame; }
    void setFrame(const Rect& frame) { _frame = frame; }
    Rect getBounds() const { return Rect(0, 0, _frame.size.width, _frame.size.height); }
    float getContentScaleFactor() const { return _contentScaleFactor; }
    // Takes effect at the next layoutSubviews.
    void setContentScaleFactor(float scale) { _contentScaleFactor = scale; }
    void setNeedsLayout() { _needsLayout = true; }
    bool needsLayout() const { return _needsLayout; }
    void setMultipleTouchEnabled(bool on) { _multipleTouchEnabled = on; }
    // Detaches from input and stops drawing into the window (GLView::end).
    void removeFromSuperview();

    const std::string& pixelFormat() const { return _pixelformat; }
    GLuint depthFormat() const { return _depthFormat; }
    TSES2Renderer* renderer() const { return _renderer; }
    host::HostSurface* context() const { return _context; }
    bool isMultiSampling() const { return _multiSampling; }
    bool isKeyboardShown() const { return _isKeyboardShown; }

    // Keyboard responder.
    bool canBecomeFirstResponder();
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return _isFirstResponder; }

    // Text entry.
    bool hasText() const { return false; }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void setMarkedText(const std::string& text) override;
    void unmarkText() override;
    const std::string& markedText() const { return _markedText; }
    Rect caretRectForPosition() const { return _caretRect; }

    // Platform input (host::InputResponder).
    void touches(host::TouchPhase phase, const std::vector<host::HostTouch>& touches) override;
    void keyboardNotification(host::KeyboardNotification kind, const Rect& begin, const Rect& end,
                              float duration) override;

    // Moves the view out of the keyboard's way by `distance` design points (0 returns it).
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    // Re-posts the stored keyboard-will-show notification, if any.
    void doAnimationWhenAnotherEditBeClicked();

private:
    TSEAGLView();
    bool initWithFrame(const Rect& frame, const std::string& pixelFormat, GLuint depthFormat, bool retainedBacking,
                       void* sharegroup, bool multisampling, unsigned int samples);
    bool setupSurfaceWithSharegroup(void* sharegroup);
    static GLenum convertPixelFormat(const std::string& pixelFormat);

    struct KeyboardNotificationRecord {
        bool valid = false;
        Rect begin, end;
        float duration = 0;
    };

    TSES2Renderer* _renderer = nullptr;     // owned
    host::HostSurface* _context = nullptr;  // the renderer's
    std::string _pixelformat;
    GLuint _depthFormat = 0;
    bool _preserveBackbuffer = false;
    Size _size;  // surface, pixels
    bool _discardFramebufferSupported = false;
    bool _multiSampling = false;
    unsigned int _requestedSamples = 0;
    bool _isUseUITextField = true;
    std::string _markedText;
    bool _hasMarkedText = false;
    Rect _caretRect;
    Rect _originalRect;
    KeyboardNotificationRecord _keyboardShowNotification;
    bool _isKeyboardShown = false;

    Rect _frame;  // points, in the window
    float _contentScaleFactor = 1.0f;
    bool _needsLayout = false;
    bool _multipleTouchEnabled = false;
    bool _isFirstResponder = false;
    bool _inWindow = false;
    uint64_t _presentCount = 0;
};

} // namespace tessera
