#pragma once
// A stand-alone view controller that opens the feedback page by itself when its view
// loads: the twin of AppController's startFeedBack for a host that wants a controller.

#include <memory>
#include <string>

#include "tessera/platform/host/TSHostShell.h"

namespace tessera {

class TWViewController {
public:
    TWViewController() = default;

    // Sets the key, makes the feedback client and opens the page.
    void viewDidLoad();
    // Asks the client for its page; presents it with a close button, or shows the
    // failure in a message-bar banner.
    void openFeedbackViewController();
    // Dismisses what this controller presents, animated.
    void actionQuitFeedback();
    // Shows the navigation bar of the presented page.
    void viewWillAppear(bool animated);
    void viewDidAppear(bool) {}
    void didReceiveMemoryWarning() {}
    bool shouldAutorotate() const { return false; }
    // Both landscape orientations.
    unsigned supportedInterfaceOrientations() const { return 24; }

    host::FeedbackClient* feedbackKit() const { return _feedbackKit.get(); }
    int environment() const { return _environment; }
    void setEnvironment(int environment) { _environment = environment; }
    const std::string& appKey() const { return _appKey; }
    void setAppKey(const std::string& key) { _appKey = key; }

private:
    std::shared_ptr<host::FeedbackClient> _feedbackKit;
    int _environment = 0;
    std::string _appKey;
    host::HostViewControllerRef _presented;
    // Completions that arrive after this controller is gone do nothing.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace tessera
