#pragma once
// The application delegate of the platform: builds the window, the GL view and the root
// view controller, registers the messaging, feedback and analytics clients, hands control
// to the engine's application object and carries the operating system's life-cycle calls
// and URL hand-over to the engine. Its class methods are the scripts' road to the device
// and the outside services (LuaObjcBridge.callStaticMethod("AppController", ...)).

#include <string>

#include "tessera/platform/host/TSHostShell.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaObjcBridge.h"

namespace tessera {

class RootViewController;
class TSEAGLView;

class AppController : public host::ApplicationDelegate, public host::MessagingDelegate {
public:
    AppController();
    ~AppController() override;

    // application:didFinishLaunchingWithOptions: — launch steps 1 to 12; always true.
    bool didFinishLaunchingWithOptions() override;
    void willResignActive() override;
    void didBecomeActive() override;
    void didEnterBackground() override;
    void willEnterForeground() override;
    void willTerminate() override;
    void didReceiveMemoryWarning() override;
    // Both hand the URL to the messaging client with this object as its delegate.
    bool handleOpenURL(const std::string& url) override;
    bool openURL(const std::string& url, const std::string& sourceApplication) override;

    // The messaging client's delegate calls.
    void onReq(const host::MessagingRequest& request) override;
    void onResp(const host::MessagingResponse& response) override;
    // The feedback page's close button.
    void actionQuitFeedback();

    RootViewController* viewController() const { return _viewController; }
    TSEAGLView* eaglView() const { return _eaglView; }

    // Makes the class and its class methods reachable through the bridge. Launch does it;
    // tests that call the methods without a launch do it themselves.
    static void registerScriptMethods();
    // Launch steps 7 to 9: registers with the messaging client and starts the feedback and
    // analytics clients with the build's id and keys.
    static void startServiceClients();

    // The build's messaging application id and feedback-service key.
    static const char* messagingAppId();
    static const char* feedbackKey();
    static const char* analyticsKey();
    // Forget the process-wide values (stored handler, code, feedback client and page, count).
    static void resetSharedState();

private:
    TSEAGLView* _eaglView = nullptr;  // retained
    RootViewController* _viewController = nullptr;
};

} // namespace tessera
