#pragma once
// The view controller that holds the GL view: fixes the orientation from the shell
// configuration's isLandscape and keeps the status bar hidden.

namespace tessera {

class TSEAGLView;

class RootViewController {
public:
    RootViewController() = default;

    TSEAGLView* view() const { return _view; }
    void setView(TSEAGLView* view) { _view = view; }
    bool wantsFullScreenLayout() const { return _fullScreen; }
    void setWantsFullScreenLayout(bool on) { _fullScreen = on; }

    // Orientation values: 1 portrait, 2 upside down, 3 landscape right, 4 landscape left.
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    // Landscape: 24 (both landscape orientations); portrait: 2 (portrait only).
    unsigned supportedInterfaceOrientations() const;
    bool shouldAutorotate() const;
    bool prefersStatusBarHidden() const { return true; }
    // Hands the GL view's pixel size to the application's screen-size change.
    void didRotateFromInterfaceOrientation(int fromOrientation);

private:
    TSEAGLView* _view = nullptr;  // not retained: the controller's owner keeps it
    bool _fullScreen = false;
};

} // namespace tessera
