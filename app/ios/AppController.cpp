/*
 * Launches the app and gives the Lua scripts a table of device and service calls. Launch registers
 * those calls, builds the window, GL view and root controller, starts the service clients, hands
 * the view to the director and then runs the engine's application object. The helper functions
 * read their input from a BridgeDictionary and share one process-wide record with the delegate
 * methods. For a share, a script leaves a function id in that record, the request goes out, and
 * onResp later calls the function with a single argument.
 */
#include "AppController.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include "RootViewController.h"
#include "VoiceManager.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSLog.h"
#include "tessera/platform/TSApplication.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/platform/TSImage.h"
#include "tessera/platform/host/TSHostDevice.h"
#include "tessera/platform/host/TSHostPaths.h"
#include "tessera/platform/ios/TSEAGLView-ios.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"

// The messaging id and the service keys are settings of the build (CMake cache variables),
// never literals here.
#ifndef TESSERA_MESSAGING_APP_ID
#error "TESSERA_MESSAGING_APP_ID must come from the build"
#endif
#ifndef TESSERA_FEEDBACK_KEY
#error "TESSERA_FEEDBACK_KEY must come from the build"
#endif
#ifndef TESSERA_ANALYTICS_KEY
#error "TESSERA_ANALYTICS_KEY must come from the build"
#endif

namespace tessera {

namespace {

// Scripts pass this name to the bridge, and registerScriptMethods files its methods under it, so
// changing it cuts off existing script calls.
constexpr const char* kAppControllerClass = "AppController";
constexpr const char* kAppControllerFeedbackTitle = "反馈界面";
constexpr const char* kAppControllerCloseTitle = "关闭";
constexpr const char* kAppControllerFeedbackFailure = "接口调用失败，请保持网络通畅！";

// Process-wide values of the shell.
struct AppControllerShared {
    // Empty until startServiceClients fills it; onResp falls back to the build's id while it is
    // empty.
    std::string messagingAppId;
    // 0 means no handler. Shares and logins use this one slot, so a share started while a login is
    // pending takes over the login's handler.
    int storedHandler = 0;
    // Tells "no login has succeeded yet" from a code that is an empty string; getAuthCode returns
    // an empty BridgeValue until this is set.
    bool hasAuthCode = false;
    std::string authCode;
    // Null before startServiceClients and after resetSharedState, so both feedback functions test
    // it first.
    std::unique_ptr<host::FeedbackClient> feedbackClient;
    int unreadCount = 0;
    host::HostViewControllerRef feedbackPage;
    // The only strong reference to the object behind the page's close button. It is a separate
    // AppController from the one that launched the app.
    std::shared_ptr<AppController> feedbackCloseTarget;
};

// Built on first use; every later call returns the same record.
AppControllerShared& appShared() {
    static AppControllerShared shared;
    return shared;
}

// The protected format conversion of the GL view, reached from a derived name.
struct AppControllerGLFormats : GLViewImpl {
    static void convert() { convertAttrs(); }
};

std::string appText(const BridgeDictionary* args, const char* key) {
    // A missing dictionary and a missing key both give an empty string; callers that must show the
    // difference use appFormatText, which gives "(null)".
    if (args == nullptr) return std::string();
    const BridgeValue* value = args->find(key);
    return value != nullptr ? value->toString() : std::string();
}

// "%@" of a missing value.
std::string appFormatText(const BridgeDictionary* args, const char* key) {
    if (args == nullptr || args->find(key) == nullptr) return "(null)";
    return args->find(key)->toString();
}

// Only one function id is kept: the new one replaces (and releases) the old.
void appStoreHandler(const BridgeDictionary* args) {
    // A call without "scriptHandler" still releases the old function and leaves 0, so the next
    // reply reaches no script function.
    int id = 0;
    if (args != nullptr && args->find("scriptHandler") != nullptr) id = args->find("scriptHandler")->toInt();
    AppControllerShared& shared = appShared();
    if (shared.storedHandler != 0) {
        // The id here is the shell's only record of the function, so it has to be released before
        // the field is overwritten.
        LuaBridge::releaseFunctionById(shared.storedHandler);
        shared.storedHandler = 0;
    }
    shared.storedHandler = id;
}

// Pushes the function, then its argument, then runs the call, the order a Lua call needs.
// pushArgument must push exactly one value, because executeFunction is told to take one. The id
// stays stored afterwards, so a second reply calls the same function again.
void appCallStoredHandler(const std::function<void(LuaStack*)>& pushArgument) {
    const int id = appShared().storedHandler;
    // Leaves before pushArgument runs, so an argument is never pushed without a function beneath
    // it.
    if (id == 0 || LuaBridge::pushFunctionById(id) == 0) return;
    LuaStack* stack = LuaBridge::getStack();
    pushArgument(stack);
    stack->executeFunction(1);
    stack->clearStack();
}

std::vector<unsigned char> appFileBytes(const std::string& path) {
    Data data = FileUtils::getInstance()->loadFileData(path);
    // A file that gives no data becomes an empty vector, so callers send a message without those
    // bytes instead of failing.
    if (data.isNull()) return {};
    // Copies the bytes out, since the local Data object ends with this function.
    return std::vector<unsigned char>(data.getBytes(), data.getBytes() + data.getSize());
}

// The image drawn into a 300-point-wide RGBA bitmap, its height 300 / width x height.
std::vector<unsigned char> appThumbnail(Image* image) {
    const int width = image->getWidth();
    const int height = image->getHeight();
    // The loop below reads four bytes for each pixel, so any other pixel size is turned away with
    // an empty result.
    if (width <= 0 || height <= 0 || image->getBitPerPixel() != 32) return {};
    const int thumbWidth = 300;
    // Keeps the proportions and drops the fraction: 600 x 400 gives 0.5 x 400 = 200 rows, and 1000
    // x 333 gives 99.9, cut to 99.
    const int thumbHeight = int(300.0 / width * height);
    // A very wide picture can come to no rows at all: 3000 x 5 gives 0.5, cut to 0.
    if (thumbHeight <= 0) return {};
    std::vector<unsigned char> out(size_t(thumbWidth) * size_t(thumbHeight) * 4);
    const unsigned char* source = image->getData();
    for (int y = 0; y < thumbHeight; ++y) {
        // Picks the nearest source row without blending: with 400 rows shrunk to 200, row 199
        // reads row 398. The product is taken in 64 bits so that it cannot overflow an int, and
        // the minimum keeps the index inside the picture.
        const int sy = std::min(height - 1, int(int64_t(y) * height / thumbHeight));
        for (int x = 0; x < thumbWidth; ++x) {
            const int sx = std::min(width - 1, int(int64_t(x) * width / thumbWidth));
            // Rows are taken to follow each other without padding, so a pixel's offset is (row x
            // width + column) x 4.
            const unsigned char* p = source + (size_t(sy) * width + sx) * 4;
            std::copy(p, p + 4, &out[(size_t(y) * thumbWidth + x) * 4]);
        }
    }
    return out;
}

// Sends an image message. A path that is empty or does not load still sends it, with neither
// picture nor thumbnail, so the script's handler may still get a result through onResp.
BridgeValue appShareImage(const BridgeDictionary* args) {
    const std::string path = appText(args, "imgFilePath");
    log("filePath:[%s]", appFormatText(args, "imgFilePath").c_str());
    // Stored before the message goes out, so that the reply finds this call's handler and not an
    // earlier one.
    appStoreHandler(args);
    host::MessagingMessage message;
    message.isImage = true;
    Image* image = new Image();
    if (!path.empty() && image->initWithImageFile(path)) {
        // The image object's data: the picture as JPEG.
        const std::string jpeg = host::getTemporaryDirectory() + "/share-image.jpg";
        // The message carries the bytes themselves, not the path, which is why the temporary file
        // can be removed straight afterwards.
        if (image->saveToFile(jpeg, true)) message.imageData = appFileBytes(jpeg);
        std::remove(jpeg.c_str());
        // Made from the decoded pixels, not from the JPEG, so it does not depend on the save
        // having worked.
        message.thumbData = appThumbnail(image);
    }
    // Outside the branch on purpose: the reference made by new has to be given back after a failed
    // load too.
    image->release();
    host::messaging::sendMessage(message, false, 0);
    return BridgeValue();
}

// Shares a link with title, text and the app's own icon as thumbnail. The scene is passed on
// unchanged: shareURLToWX gives 0 and shareURLToWXPYQ gives 1.
BridgeValue appShareURL(const BridgeDictionary* args, int scene) {
    appStoreHandler(args);
    host::MessagingMessage message;
    message.title = appText(args, "title");
    message.description = appText(args, "description");
    message.thumbData = appFileBytes(FileUtils::getInstance()->fullPathForFilename("res/icon.png"));
    message.webPageUrl = appText(args, "url");
    host::messaging::sendMessage(message, false, scene);
    return BridgeValue();
}

bool appIsWebURL(const std::string& url) {
    auto startsWith = [&url](const char* scheme) {
        const std::string prefix = scheme;
        // The URL must be longer than the prefix, which demands some text after the scheme and
        // keeps url[i] within range below.
        if (url.size() <= prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            // The cast matters because tolower is undefined for negative values, which a plain
            // char can hold for non-ASCII bytes.
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

BridgeValue appOpenWebURL(const BridgeDictionary* args) {
    // Without a dictionary the call ends silently; a dictionary without "webURL" gives an empty
    // URL and is logged as refused.
    if (args == nullptr) return BridgeValue();
    const std::string url = appText(args, "webURL");
    if (!appIsWebURL(url)) {
        log("AppController: openWebURL refuses a URL that is not http or https");
        return BridgeValue();
    }
    host::application::openURL(url);
    return BridgeValue();
}

// Sends a payment request built from the script's fields and returns an empty string at once. No
// handler is stored, and the outcome arrives in onResp, which only logs it.
BridgeValue appJumpToBizPayMore(const BridgeDictionary* args) {
    // The id comes from the script and may differ from the build's; onResp registers the shared id
    // again when a reply arrives.
    host::messaging::registerApp(appText(args, "wx_pay"), "pay");
    const BridgeValue* stamp = args != nullptr ? args->find("timeStamp") : nullptr;
    // Read and logged as 64 bits, with 0 for a missing stamp; the request field holds only 32.
    const int64_t timeStamp = stamp != nullptr ? stamp->toInt64() : 0;
    log("the time stamp is %lld", static_cast<long long>(timeStamp));
    host::MessagingPayRequest request;
    request.partnerId = appText(args, "partnerId");
    request.prepayId = appText(args, "prepayId");
    request.nonceStr = appText(args, "nonceStr");
    request.timeStamp = static_cast<uint32_t>(timeStamp);
    request.package = appText(args, "package");
    request.sign = appText(args, "sign");
    host::messaging::sendPayRequest(request);
    return BridgeValue::string("");
}

BridgeValue appCopyStr(const BridgeDictionary* args) {
    const std::string text = appText(args, "copystr");
    // The clipboard may hold a secret: the log says that a copy happened, never what.
    log("copyStr: %zu bytes put on the pasteboard", text.size());
    host::pasteboard::setString(text);
    return BridgeValue::string("");
}

BridgeValue appGetYunIP(const BridgeDictionary* args) {
    // The two values are joined by a comma, and a missing one appears as text: "a" without a
    // uuidkey gives "a,(null)".
    const std::string group = appFormatText(args, "ipKey") + "," + appFormatText(args, "uuidkey");
    std::string address;
    int errorCode = 0;
    if (!host::netprotection::nextAddress(group, &address, &errorCode)) {
        // Failure leaves as an exception carrying the service's error code, so it cannot be
        // mistaken for an address.
        throw BridgeException("network protection failed with error code " + std::to_string(errorCode));
    }
    return BridgeValue::string(address);
}

BridgeValue appGetOpenUDID() {
    // Account and service together find the stored identifier. Changing either makes the lookup
    // miss it, and the device would then be given a new one.
    static const char kAccount[] = "DeviceOpenUDID";
    static const char kService[] = "Brellowick";
    std::string identifier;
    // The stored value wins; a new identifier is made only when the keychain yields none, which
    // keeps the result the same from call to call.
    if (host::keychain::password(kAccount, kService, &identifier)) return BridgeValue::string(identifier);
    identifier = host::device::newDeviceIdentifier();
    host::keychain::add(kAccount, kService, identifier);
    return BridgeValue::string(identifier);
}

BridgeValue appGetDeviceBattery() {
    // Monitoring is switched on just for the reading and off again afterwards, so the level has to
    // be read between the two calls.
    host::device::setBatteryMonitoringEnabled(true);
    const double level = host::device::batteryLevel();
    host::device::setBatteryMonitoringEnabled(false);
    char text[32];
    // Rounds instead of truncating, because 0.29 x 100 falls just below 29 in a double and would
    // otherwise print as 28.
    std::snprintf(text, sizeof text, "%ld", std::lround(level * 100));
    return BridgeValue::string(text);
}

// Turns the reachability flags into a network name in steps, where a later step may overwrite an
// earlier one. Flags of 2 (reachable) give "WIFI"; 0x40002 on system 9 with "LTE" starts as "WIFI"
// and ends as "4G".
BridgeValue appGetDeviceSignalStatus() {
    uint32_t flags = 0;
    // A failed reading returns an empty string, which stays distinct from the "WWAN" given below
    // for an undecided value.
    if (!host::device::reachabilityFlags(&flags)) return BridgeValue::string("");
    constexpr uint32_t kTransient = 1, kReachable = 2, kConnectionRequired = 4, kOnTraffic = 8,
                       kInterventionRequired = 16, kOnDemand = 32, kIsWWAN = 0x40000;
    std::string value = (flags & kConnectionRequired) ? "" : "WIFI";
    // A connection that opens by itself, with no action from the user, counts as present even
    // though the flags say one is required.
    if ((flags & (kOnTraffic | kOnDemand)) != 0 && (flags & kInterventionRequired) == 0) value = "WIFI";
    if (flags & kIsWWAN) {
        if (host::compareVersions(host::application::systemVersion(), "7") >= 0) {
            const std::string radio = host::device::currentRadioAccessTechnology();
            if (radio == "LTE") {
                value = "4G";
            } else if (radio == "EDGE" || radio == "GPRS") {
                value = "2G";
            } else if (!radio.empty()) {
                value = "3G";
            }
        } else if ((flags & kTransient) && (flags & kReachable)) {
            // Systems before 7 are judged by the flags alone: 0x40003 gives "3G", and 0x40007,
            // which adds the connection-required bit, gives "2G".
            value = (flags & kConnectionRequired) ? "2G" : "3G";
        }
    }
    return BridgeValue::string(value.empty() ? "WWAN" : value);
}

BridgeValue appGetDeviceSignalLevel() {
    int raw = 0;
    host::device::statusBarSignalStrengthRaw(&raw);  // no view: 0, which reads as level 3
    long level = 0;
    // Tested from strongest to weakest, so each step needs only its lower bound: -90 gives 3, -91
    // gives 2, -104 gives 1 and -114 gives 0.
    if (raw >= -90) {
        level = 3;
    } else if (raw >= -103) {
        level = 2;
    } else if (raw >= -113) {
        level = 1;
    }
    char text[8];
    std::snprintf(text, sizeof text, "%ld", level);
    return BridgeValue::string(text);
}

BridgeValue appStartFeedBack() {
    AppControllerShared& shared = appShared();
    // Opening the page counts as reading the messages, so the count drops to 0 even before the
    // page has arrived.
    shared.unreadCount = 0;
    log("用户反馈");
    if (!shared.feedbackClient) return BridgeValue();
    shared.feedbackClient->makeFeedbackViewController(
        [](const host::HostViewControllerRef& controller, const std::map<std::string, std::string>& userInfo) {
            AppControllerShared& s = appShared();
            // Without a page the user sees the service's own "msg" text, or the fixed failure text
            // if there is none.
            if (!controller) {
                auto msg = userInfo.find("msg");
                host::application::showMessageBar(msg != userInfo.end() ? msg->second : kAppControllerFeedbackFailure,
                                                  "", 0);
                return;
            }
            s.feedbackPage = controller;
            controller->title = kAppControllerFeedbackTitle;
            s.feedbackCloseTarget = std::make_shared<AppController>();
            // The button holds only a weak reference. Once the record is reset, or a newer page
            // replaces the target, an older page's button does nothing.
            std::weak_ptr<AppController> target = s.feedbackCloseTarget;
            controller->rightButtonTitle = kAppControllerCloseTitle;
            controller->rightButtonAction = [target] {
                if (auto t = target.lock()) t->actionQuitFeedback();
            };
            // actionQuitFeedback dismisses by this same name, so the two strings must change
            // together.
            host::application::presentViewController("rootViewController", controller, true);
        });
    return BridgeValue();
}

// Starts a fetch and returns the count held at that moment. If the client answers later, the
// script sees the new number only on its next call; a failed fetch keeps the old one.
BridgeValue appActionUnreadCountFetch() {
    AppControllerShared& shared = appShared();
    if (shared.feedbackClient) {
        shared.feedbackClient->fetchUnreadCount([](bool ok, int count) {
            if (!ok) return;
            appShared().unreadCount = count;
            log("调用成功，_feedbackNumber=%d", count);
        });
    }
    return BridgeValue::integer(shared.unreadCount);
}

} // namespace

AppController::AppController() = default;

AppController::~AppController() {
    // Gives back the reference taken during launch; it is null if launch never ran or no view
    // could be made.
    if (_eaglView != nullptr) _eaglView->release();
    delete _viewController;
}

const char* AppController::messagingAppId() { return TESSERA_MESSAGING_APP_ID; }
const char* AppController::feedbackKey() { return TESSERA_FEEDBACK_KEY; }
const char* AppController::analyticsKey() { return TESSERA_ANALYTICS_KEY; }

void AppController::resetSharedState() {
    AppControllerShared& shared = appShared();
    // Assigning a fresh record also destroys the feedback client and the close target, so feedback
    // stays off until startServiceClients runs again.
    shared = AppControllerShared();
}

void AppController::startServiceClients() {
    AppControllerShared& shared = appShared();
    // Kept in the record as well, because onResp registers with it again after each reply.
    shared.messagingAppId = messagingAppId();
    host::messaging::registerApp(shared.messagingAppId);
    shared.feedbackClient.reset(new host::FeedbackClient(feedbackKey()));
    host::analytics::start(analyticsKey(), 1, "");
}

bool AppController::didFinishLaunchingWithOptions() {
    // Comes before run() so that scripts started from there already find these methods.
    registerScriptMethods();
    // 1. The GL context attributes, as EAGL formats.
    Application* app = Application::getInstance();
    if (app != nullptr) app->initGLContextAttrs();
    // Must follow initGLContextAttrs and precede the creation of the view, which reads the pixel
    // and depth formats converted here.
    AppControllerGLFormats::convert();
    // 2. The window over the main screen.
    const host::DeviceSettings& screen = host::deviceSettings();
    const Rect bounds(0, 0, screen.screenWidth, screen.screenHeight);
    host::application::createWindow(bounds.size.width, bounds.size.height);
    // 3. The engine's view: no retained back buffer, no share group, no multisampling.
    _eaglView = TSEAGLView::viewWithFrame(bounds, GLViewImpl::getPixelFormat(), GLViewImpl::getDepthFormat(), false,
                                          nullptr, false, 0);
    if (_eaglView != nullptr) {
        // This reference is the shell's own and is matched by the release in the destructor.
        _eaglView->retain();
        _eaglView->setMultipleTouchEnabled(false);
    }
    // 4. The root view controller holds the view.
    _viewController = new RootViewController();
    _viewController->setWantsFullScreenLayout(true);
    // The controller stores the bare pointer without retaining it, so it relies on the reference
    // held by this object.
    _viewController->setView(_eaglView);
    // 5. Systems from version 6 take it as the window's root view controller; older ones
    // take its view as a subview of the window.
    if (host::compareVersions(host::application::systemVersion(), "6") < 0) {
        host::application::addSubviewToWindow("RootViewController.view");
    } else {
        host::application::setRootViewController("RootViewController");
    }
    // 6.
    host::application::makeKeyAndVisible();
    host::application::setStatusBarHidden(true);
    // 7. to 9.
    startServiceClients();
    // 10. The engine's GL view goes to the director.
    if (_eaglView != nullptr) {
        GLViewImpl* glView = GLViewImpl::createWithEAGLView(_eaglView);
        if (glView != nullptr) {
            // The shell's own reference, which GLView::end gives back when the director ends.
            glView->retain();
            Director::getInstance()->setOpenGLView(glView);
        }
    } else {
        // Launch goes on without a view: the application object still runs, but the director has
        // been given nothing to draw to.
        log("AppController: no GL view could be made");
    }
    // 11.
    if (app != nullptr) app->run();
    // 12.
    return true;
}

// Losing and regaining focus only pauses and resumes the director; moving to the background goes
// through the application object, which stops the frame loop and tells the scripts.
void AppController::willResignActive() { Director::getInstance()->pause(); }
void AppController::didBecomeActive() { Director::getInstance()->resume(); }

void AppController::didEnterBackground() {
    if (Application::getInstance() != nullptr) Application::getInstance()->didEnterBackground();
}

void AppController::willEnterForeground() {
    if (Application::getInstance() != nullptr) Application::getInstance()->willEnterForeground();
}

void AppController::willTerminate() {}

void AppController::didReceiveMemoryWarning() { Director::getInstance()->purgeCachedData(); }

// Passing this object as the delegate is what brings the client's answers to onReq and onResp.
bool AppController::handleOpenURL(const std::string& url) { return host::messaging::handleOpenURL(url, this); }

bool AppController::openURL(const std::string& url, const std::string&) {
    return host::messaging::handleOpenURL(url, this);
}

// Shows each known request as an alert and sends no answer back to the messaging client.
void AppController::onReq(const host::MessagingRequest& request) {
    switch (request.kind) {
    case host::MessagingRequest::Kind::GET_CONTENT:
        host::application::showAlert("微信请求App提供内容",
                                     "微信请求App提供内容，App要调用sendResp:GetMessageFromWXResp返回给微信", "OK",
                                     1000);
        break;
    case host::MessagingRequest::Kind::SHOW_CONTENT: {
        char thumb[32];
        std::snprintf(thumb, sizeof thumb, "%zuu", request.thumbLength);
        const std::string message = "标题：" + request.title + " \n内容：" + request.description +
                                    " \n附带信息：" + request.extInfo + " \n缩略图:" + thumb + " bytes\n\n";
        host::application::showAlert("微信请求App显示内容", message, "OK", 0);
        break;
    }
    case host::MessagingRequest::Kind::LAUNCH:
        host::application::showAlert("从微信启动", "这是从微信启动的消息", "OK", 0);
        break;
    default: break;
    }
}

void AppController::onResp(const host::MessagingResponse& response) {
    AppControllerShared& shared = appShared();
    // A payment may have registered a different id, so the login id is put back on every reply,
    // whatever its kind.
    host::messaging::registerApp(shared.messagingAppId.empty() ? messagingAppId() : shared.messagingAppId, "login");
    switch (response.kind) {
    case host::MessagingResponse::Kind::SEND: {
        log(response.errCode != 0 ? "用户分享失败" : "用户分享成功");
        const int errCode = response.errCode;
        // The script receives the bare code, where 0 means the share succeeded.
        appCallStoredHandler([errCode](LuaStack* stack) { stack->pushInt(errCode); });
        break;
    }
    case host::MessagingResponse::Kind::AUTH: {
        if (response.errCode == 0) {
            // Flag and code are set before the handler runs, so a handler that calls getAuthCode
            // already gets the new code.
            shared.hasAuthCode = true;
            shared.authCode = response.code;
            const std::string code = response.code;
            // Success passes a string and failure an integer, so the script can tell them apart by
            // type.
            appCallStoredHandler([code](LuaStack* stack) { stack->pushString(code.c_str(), int(code.size())); });
        } else {
            // A failed login reaches the script as its errCode, as a share result does, so
            // the script does not wait for ever; the last good code stays.
            const int errCode = response.errCode;
            appCallStoredHandler([errCode](LuaStack* stack) { stack->pushInt(errCode); });
        }
        break;
    }
    case host::MessagingResponse::Kind::PAY:
        if (response.errCode != 0) {
            log("支付失败，retcode=%d", response.errCode);
        } else {
            log("支付成功");
        }
        break;
    default: break;
    }
}

// Uses no member of the object, which is why it works on the separate AppController made for the
// feedback page.
void AppController::actionQuitFeedback() { host::application::dismissViewController("rootViewController", true); }

void AppController::registerScriptMethods() {
    using namespace bridgetype;
    auto method = [](const char* selector, const char* type, BridgeMethod function) {
        BridgeRegistry::registerClassMethod(kAppControllerClass, selector, type, function);
    };
    // Wraps a function without parameters so that it fits the bridge's signature, dropping the
    // dictionary.
    auto noArgs = [](BridgeValue (*function)()) {
        return [function](const BridgeDictionary*) { return function(); };
    };
    method("openWebURL:", kVoid, appOpenWebURL);
    method("jumpToBizPayMore:", kObject, appJumpToBizPayMore);
    method("copyStr:", kObject, appCopyStr);
    method("setAppID", kVoid, [](const BridgeDictionary*) {
        host::messaging::registerApp(AppController::messagingAppId(), "login");
        return BridgeValue();
    });
    method("isWXAppInstalled", kBool,
           [](const BridgeDictionary*) { return BridgeValue::boolean(host::messaging::isAppInstalled()); });
    // Stores no handler itself: a script that wants the result must call
    // registerGetAuthCodeHandler before the reply arrives.
    method("sendAuthRequest", kVoid, [](const BridgeDictionary*) {
        host::messaging::sendAuthRequest("snsapi_userinfo", "");
        return BridgeValue();
    });
    method("getAppID", kObject,
           [](const BridgeDictionary*) { return BridgeValue::string(AppController::messagingAppId()); });
    // Returns the team name it was given; without one it still initialises, with an empty key, and
    // returns an empty BridgeValue.
    method("registerYunIP:", kObject, [](const BridgeDictionary* args) {
        const BridgeValue* team = args != nullptr ? args->find("teamname") : nullptr;
        host::netprotection::initWithKey(team != nullptr ? team->toString() : std::string());
        return team != nullptr ? BridgeValue::string(team->toString()) : BridgeValue();
    });
    method("getYunIP:", kObject, appGetYunIP);
    // Reading does not clear the code, so repeated calls return the same one until another login
    // succeeds.
    method("getAuthCode", kObject, [](const BridgeDictionary*) {
        return appShared().hasAuthCode ? BridgeValue::string(appShared().authCode) : BridgeValue();
    });
    method("registerGetAuthCodeHandler:", kVoid, [](const BridgeDictionary* args) {
        appStoreHandler(args);
        return BridgeValue();
    });
    method("shareImageToWX:", kVoid, appShareImage);
    method("shareURLToWX:", kVoid, [](const BridgeDictionary* args) { return appShareURL(args, 0); });
    method("shareURLToWXPYQ:", kVoid, [](const BridgeDictionary* args) { return appShareURL(args, 1); });
    // Voice messages (VoiceManager) and plain recordings (RecorderManager).
    method("startVoice", kVoid, [](const BridgeDictionary*) {
        VoiceManager::getInstance()->startVoice();
        return BridgeValue();
    });
    method("stopVoice", kVoid, [](const BridgeDictionary*) {
        VoiceManager::getInstance()->stopVoice();
        return BridgeValue();
    });
    method("cancelVoice", kVoid, [](const BridgeDictionary*) {
        VoiceManager::getInstance()->cancelVoice();
        return BridgeValue();
    });
    method("getVoiceUrl", kObject,
           [](const BridgeDictionary*) { return BridgeValue::string(VoiceManager::getInstance()->getVoiceUrl()); });
    method("playVoice:", kVoid, [](const BridgeDictionary* args) {
        // Without a dictionary nothing is played, whereas a dictionary lacking "voiceUrl" passes
        // on an empty string.
        if (args != nullptr) VoiceManager::getInstance()->playVoice(appText(args, "voiceUrl"));
        return BridgeValue();
    });
    method("startVoiceRecord:", kVoid, [](const BridgeDictionary* args) {
        RecorderManager::getInstance()->startRecording(appText(args, "voiceFilePath"));
        return BridgeValue();
    });
    method("stopVoiceRecord", kVoid, [](const BridgeDictionary*) {
        RecorderManager::getInstance()->stopRecording();
        return BridgeValue();
    });
    method("getOpenUDID", kObject, noArgs(appGetOpenUDID));
    method("getVersionName", kObject, [](const BridgeDictionary*) {
        const std::string version = host::application::bundleShortVersion();
        // A bundle without a version gives the script an empty BridgeValue, not an empty string.
        return version.empty() ? BridgeValue() : BridgeValue::string(version);
    });
    method("getDeviceBattery", kObject, noArgs(appGetDeviceBattery));
    method("getDeviceSignalStatus", kObject, noArgs(appGetDeviceSignalStatus));
    method("getDeviceSignalLevel", kObject, noArgs(appGetDeviceSignalLevel));
    method("startFeedBack", kVoid, noArgs(appStartFeedBack));
    method("actionUnreadCountFetch:", kInt, [](const BridgeDictionary*) { return appActionUnreadCountFetch(); });
    BridgeRegistry::registerInstanceMethod(kAppControllerClass, "onReq:");
    BridgeRegistry::registerInstanceMethod(kAppControllerClass, "onResp:");
    BridgeRegistry::registerInstanceMethod(kAppControllerClass, "actionQuitFeedback:");
}

} // namespace tessera
