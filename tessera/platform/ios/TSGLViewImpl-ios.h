#pragma once
// The engine's GL view on the device: wraps one TSEAGLView.

#include <string>

#include "tessera/platform/TSGLView.h"
#include "tessera/platform/TSGLMacros.h"

namespace tessera {

class TSEAGLView;

class GLViewImpl : public GLView {
public:
    // Each answers an autoreleased view, or null.
    static GLViewImpl* createWithEAGLView(TSEAGLView* eaGLView);
    static GLViewImpl* create(const std::string& viewName);
    static GLViewImpl* createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor = 1.0f);
    static GLViewImpl* createWithFullScreen(const std::string& viewName);

    // The colour format name and depth format that the next view is made with.
    static const std::string& getPixelFormat();
    static GLuint getDepthFormat();

    bool setContentScaleFactor(float contentScaleFactor) override;
    float getContentScaleFactor() const override;
    bool isRetinaDisplay() const override { return getContentScaleFactor() == 2.0f; }
    bool isOpenGLReady() override { return _eaglview != nullptr; }
    void end() override;
    void swapBuffers() override;
    void setIMEKeyboardState(bool open) override;
    void* getEAGLView() const override { return _eaglview; }
    // Reads the window system's input (window mode).
    void pollEvents() override;
    bool windowShouldClose() override;

    TSEAGLView* getTSEAGLView() const { return _eaglview; }

protected:
    GLViewImpl() = default;
    ~GLViewImpl() override;

    bool initWithEAGLView(TSEAGLView* eaGLView);
    bool initWithRect(const std::string& viewName, Rect rect, float frameZoomFactor);
    bool initWithFullScreen(const std::string& viewName);
    // Picks the colour and depth formats from the GL context attributes.
    static void convertAttrs();

private:
    TSEAGLView* _eaglview = nullptr;  // retained
};

} // namespace tessera
