/*
 * Creates the feedback client when the view loads, asks it for a page, and presents that page or a
 * banner with the reason. The page arrives in a callback, and _presented then holds it until the
 * close button calls actionQuitFeedback.
 */
#include "TWViewController.h"

#include "AppController.h"

namespace tessera {

void TWViewController::viewDidLoad() {
    // Replaces a key stored earlier with setAppKey.
    _appKey = AppController::feedbackKey();
    _feedbackKit = std::make_shared<host::FeedbackClient>(_appKey);
    openFeedbackViewController();
}

void TWViewController::openFeedbackViewController() {
    if (!_feedbackKit) return;
    // Captured weakly: a strong copy would keep the flag itself alive, and expired() would stay
    // false after the controller's destruction, letting the callbacks use a dangling self.
    std::weak_ptr<bool> alive = _alive;
    TWViewController* self = this;
    _feedbackKit->makeFeedbackViewController(
        [alive, self](const host::HostViewControllerRef& controller,
                      const std::map<std::string, std::string>& userInfo) {
            if (alive.expired()) return;
            if (!controller) {
                auto msg = userInfo.find("msg");
                host::application::showMessageBar(
                    msg != userInfo.end() ? msg->second : "接口调用失败，请保持网络通畅！", "", 0);
                return;
            }
            controller->title = "反馈界面";
            controller->rightButtonTitle = "关闭";
            controller->rightButtonAction = [alive, self] {
                if (!alive.expired()) self->actionQuitFeedback();
            };
            self->_presented = controller;
            host::application::presentViewController("TWViewController", controller, true);
        });
}

void TWViewController::actionQuitFeedback() {
    host::application::dismissViewController("TWViewController", true);
    _presented.reset();
}

void TWViewController::viewWillAppear(bool) {
    if (_presented) _presented->navigationBarShown = true;
}

} // namespace tessera
