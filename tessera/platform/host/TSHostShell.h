#pragma once
// The host's stand-ins for what the application shell asks of the device and of outside
// services: the application object (operating-system calls, window, view controllers,
// alerts, banners, opening URLs), the messaging client, the feedback client, analytics,
// network protection, pasteboard, battery, reachability, radio technology, the status
// bar's signal view, keychain and device identifier.
//
// Every request is recorded, with its arguments as given, in one ordered list that tests
// read. Answers come from the host settings ("host.json" on the host; tests may set them
// directly). What completes later on the device completes on a later frame here, through
// the scheduler's main-thread queue. Nothing ever reaches the network. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tessera {
namespace host {

// ---- settings and records ----

struct ShellHostSettings {
    // device
    double batteryLevel = -1;         // 0..1; -1: the level cannot be read (a desktop has none)
    int64_t reachabilityFlags = 2;    // -1: the flags cannot be read
    std::string radioTechnology;      // "LTE", "EDGE", "GPRS" or any other text; empty: none
    bool hasSignalView = false;       // "signalStrengthRaw" present
    int signalStrengthRaw = 0;
    std::string deviceIdentifier;     // empty: a fresh random one per request
    // messaging
    bool messagingInstalled = false;
    struct Response {
        bool configured = false;  // absent responses are never answered
        int errCode = 0;
        std::string code;
    };
    Response authResponse, sendResponse, payResponse;
    // feedback
    bool feedbackController = false;
    bool hasFeedbackErrorMsg = false;
    std::string feedbackErrorMsg;
    bool hasUnreadCount = false;
    int unreadCount = 0;
    // network protection: group name -> addresses, handed out in turn
    std::map<std::string, std::vector<std::string>> netProtectionGroups;
};

ShellHostSettings& shellHostSettings();

// Reads the settings from JSON text; every member is optional. The device members
// "systemVersion" and "shortVersion" go to the device settings. False, with a log line
// and the settings unchanged, when the text is not a JSON object; `why`, when given,
// receives the reason (the parser's message and line).
bool loadShellHostSettingsFromText(const std::string& json, std::string* why = nullptr);
bool loadShellHostSettingsFromFile(const std::string& path, std::string* why = nullptr);

// One request as made: the service ("application", "messaging", "feedback", "analytics",
// "netProtection", "pasteboard", "device", "keychain"), the call and its arguments.
struct ShellRecord {
    std::string service;
    std::string call;
    std::vector<std::string> args;
};
const std::vector<ShellRecord>& shellRecords();
std::vector<ShellRecord> shellRecords(const std::string& service);
void clearShellRecords();
// Defaults, no records, no delegate, pasteboard and keychain empty.
void resetShellHost();

// ---- application ----

// The operating system's calls on the application delegate.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunchingWithOptions() = 0;
    virtual void willResignActive() = 0;
    virtual void didBecomeActive() = 0;
    virtual void didEnterBackground() = 0;
    virtual void willEnterForeground() = 0;
    virtual void willTerminate() = 0;
    virtual void didReceiveMemoryWarning() = 0;
    virtual bool handleOpenURL(const std::string& url) = 0;
    virtual bool openURL(const std::string& url, const std::string& sourceApplication) = 0;
};

// A view controller as the shell sees it: a title, a right bar button and its action.
struct HostViewController {
    std::string title;
    std::string rightButtonTitle;
    std::function<void()> rightButtonAction;
    bool navigationBarShown = false;
};
using HostViewControllerRef = std::shared_ptr<HostViewController>;

namespace application {
void setDelegate(ApplicationDelegate* delegate);
ApplicationDelegate* delegate();
// Deliver one operating-system call to the delegate (false without one).
bool deliverLaunch();
void deliverWillResignActive();
void deliverDidBecomeActive();
void deliverDidEnterBackground();
void deliverWillEnterForeground();
void deliverWillTerminate();
void deliverMemoryWarning();
bool deliverHandleOpenURL(const std::string& url);
bool deliverOpenURL(const std::string& url, const std::string& sourceApplication);

// What the shell asks of the application; each is recorded.
void createWindow(float width, float height);
void setRootViewController(const std::string& name);
void addSubviewToWindow(const std::string& name);
void makeKeyAndVisible();
void setStatusBarHidden(bool hidden);
// Presents `controller` wrapped in a navigation controller from `presenter`.
void presentViewController(const std::string& presenter, const HostViewControllerRef& controller, bool animated);
void dismissViewController(const std::string& presenter, bool animated);
// The controller presented now (null when none).
HostViewControllerRef presentedViewController();
void showAlert(const std::string& title, const std::string& message, const std::string& cancelButton, int tag);
void showMessageBar(const std::string& title, const std::string& description, int type);
// Recorded, never opened; the answer is the device setting openURLAnswer.
bool openURL(const std::string& url);
std::string systemVersion();
std::string bundleShortVersion();
} // namespace application

// ---- messaging client ----

struct MessagingResponse {
    enum class Kind { SEND, AUTH, PAY, OTHER };
    Kind kind = Kind::OTHER;
    int errCode = 0;
    std::string code;  // authorisation responses
};

struct MessagingRequest {
    enum class Kind { GET_CONTENT, SHOW_CONTENT, LAUNCH, OTHER };
    Kind kind = Kind::OTHER;
    std::string title, description, extInfo;
    size_t thumbLength = 0;
};

class MessagingDelegate {
public:
    virtual ~MessagingDelegate() = default;
    virtual void onReq(const MessagingRequest& request) = 0;
    virtual void onResp(const MessagingResponse& response) = 0;
};

struct MessagingMessage {
    std::string title, description;
    std::vector<unsigned char> thumbData;
    bool isImage = false;  // an image object, else a web page
    std::vector<unsigned char> imageData;
    std::string webPageUrl;
};

struct MessagingPayRequest {
    std::string partnerId, prepayId, nonceStr, package, sign;
    uint32_t timeStamp = 0;
};

namespace messaging {
bool registerApp(const std::string& appId);
bool registerApp(const std::string& appId, const std::string& description);
bool isAppInstalled();
bool sendAuthRequest(const std::string& scope, const std::string& state);
bool sendMessage(const MessagingMessage& message, bool textMode, int scene);
bool sendPayRequest(const MessagingPayRequest& request);
// Parses a URL of the registered application's scheme and calls `delegate` with the
// request or response it carries; false for any other URL.
bool handleOpenURL(const std::string& url, MessagingDelegate* delegate);
// The URLs the messaging app opens the application with.
std::string responseURL(const MessagingResponse& response);
std::string requestURL(const MessagingRequest& request);
} // namespace messaging

// ---- feedback, analytics, network protection ----

class FeedbackClient {
public:
    explicit FeedbackClient(const std::string& appKey);
    const std::string& appKey() const { return _appKey; }
    // On a later frame: a controller, or null with the error's user info.
    using ControllerCompletion =
        std::function<void(const HostViewControllerRef& controller, const std::map<std::string, std::string>& userInfo)>;
    void makeFeedbackViewController(const ControllerCompletion& completion);
    // On a later frame: the count, or ok false.
    using CountCompletion = std::function<void(bool ok, int count)>;
    void fetchUnreadCount(const CountCompletion& completion);

private:
    std::string _appKey;
};

namespace analytics {
void start(const std::string& appKey, int reportPolicy, const std::string& channel);
}

namespace netprotection {
void initWithKey(const std::string& key);
// The next address of the group, cycling through its list; false with an error code
// for a group that has none.
bool nextAddress(const std::string& group, std::string* address, int* errorCode);
} // namespace netprotection

// ---- device ----

namespace pasteboard {
void setString(const std::string& text);
std::string string();
} // namespace pasteboard

namespace device {
void setBatteryMonitoringEnabled(bool on);
// -1 unless monitoring is on and the setting gives a level.
double batteryLevel();
// Reachability of the zero address; false when the flags cannot be read.
bool reachabilityFlags(uint32_t* flags);
// Empty when there is none.
std::string currentRadioAccessTechnology();
// False when the status bar has no signal view.
bool statusBarSignalStrengthRaw(int* raw);
std::string newDeviceIdentifier();
} // namespace device

namespace keychain {
bool password(const std::string& account, const std::string& service, std::string* out);
// Adds a new item; an existing one is never updated (false).
bool add(const std::string& account, const std::string& service, const std::string& password);
} // namespace keychain

} // namespace host
} // namespace tessera
