/*
 * Answers the application's calls to system and third-party services inside the process. One
 * shared state holds the settings, a log of the calls and what the services remember, such as the
 * keychain; service calls add to the log and take their answers from the settings. Completions are
 * handed to the scheduler rather than run inside the call. A messaging answer travels as a URL to
 * the application's delegate, which has to pass it to messaging::handleOpenURL to get it decoded.
 * The app id must be registered before a request is sent, since the answer's URL is built from it.
 */
#include "tessera/platform/host/TSHostShell.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/platform/host/TSHostDevice.h"
#include "tessera/platform/host/TSHostVoice.h"

namespace tessera {
namespace host {

namespace {

struct ShellHostState {
    ShellHostSettings settings;
    std::vector<ShellRecord> records;
    // Not owned; whoever sets it must clear it before the delegate is destroyed.
    ApplicationDelegate* delegate = nullptr;
    HostViewControllerRef presented;
    std::string registeredAppId;
    bool batteryMonitoring = false;
    std::string pasteboard;
    // Keyed by account first, then service.
    std::map<std::pair<std::string, std::string>, std::string> keychain;
    // How many addresses each group has handed out so far. It is not reduced when it passes the
    // end of the list; nextAddress does that when it reads.
    std::map<std::string, size_t> nextAddressIndex;
};

// Built on first use, so it is ready even for a call made during static initialisation. Nothing
// here locks the state.
ShellHostState& shellState() {
    static ShellHostState state;
    return state;
}

void shellRecord(const char* service, const char* call, std::vector<std::string> args = {}) {
    shellState().records.push_back({service, call, std::move(args)});
}

// On a later frame, as the device's completions arrive.
void shellLater(std::function<void()> work) {
    EngineServices::getInstance()->getScheduler()->performFunctionInMainThread(std::move(work));
}

// %g drops trailing zeros, so 320.0 is recorded as "320", and keeps six significant digits, so
// 1234567 becomes "1.23457e+06".
std::string shellNumberText(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// Keeps letters, digits and - _ . ~ and writes other bytes as %XX. Since & and = are encoded too,
// a value cannot break the query it is put into: "a&b" becomes "a%26b".
std::string shellPercentEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The byte must be unsigned: a negative char would give a negative index into kHex for the
    // non-ASCII bytes of UTF-8 text.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

int shellHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes in one pass, so "%2541" gives "%41" and not "A". A percent sign without two hex digits
// after it is kept as it stands. A plus sign means a space; a real plus survives the round trip
// because the encoder writes it as %2B.
std::string shellPercentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = shellHexDigit(text[i + 1]);
            const int lo = shellHexDigit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i] == '+' ? ' ' : text[i];
    }
    return out;
}

// Splits before decoding, so an encoded & or = stays inside its value. A field without = gets an
// empty value, only the first = separates, and the last of several equal names wins: "a=1&b&a=x=y"
// gives a as "x=y" and b as "".
std::map<std::string, std::string> shellQuery(const std::string& query) {
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (!pair.empty()) {
            fields[shellPercentDecode(pair.substr(0, eq))] =
                eq == std::string::npos ? std::string() : shellPercentDecode(pair.substr(eq + 1));
        }
        // When the last field ends at the end of the text this moves start past it, which ends the
        // loop; an empty query takes one pass and yields no fields.
        start = end + 1;
    }
    return fields;
}

// A configured messaging response comes back the way the real one does: the messaging
// app opens the application with a URL, which the application hands over.
void shellAnswerLater(const ShellHostSettings::Response& configured, MessagingResponse::Kind kind) {
    // Without a configured response the request is never answered, though the send call still
    // returns true.
    if (!configured.configured) return;
    MessagingResponse response;
    response.kind = kind;
    response.errCode = configured.errCode;
    response.code = configured.code;
    // The URL is built now, with the app id registered at the time of the request. If another id
    // is registered before delivery, handleOpenURL no longer recognises the URL.
    const std::string url = messaging::responseURL(response);
    shellLater([url] { application::deliverOpenURL(url, "com.tencent.xin"); });
}

void shellReadResponse(const rapidjson::Value& object, const char* name, ShellHostSettings::Response* out) {
    auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsObject()) return;
    // The object's presence is enough: an empty one configures an answer with the values `out`
    // already holds.
    out->configured = true;
    const rapidjson::Value& value = member->value;
    if (value.HasMember("errCode") && value["errCode"].IsInt()) out->errCode = value["errCode"].GetInt();
    if (value.HasMember("code") && value["code"].IsString()) out->code = value["code"].GetString();
}

} // namespace

ShellHostSettings& shellHostSettings() { return shellState().settings; }

// Merges the text into the current settings: members that are missing or of the wrong type leave
// the earlier value, so loading two texts one after the other combines them. If the text does not
// parse or is not an object, no setting is changed.
bool loadShellHostSettingsFromText(const std::string& json, std::string* why) {
    rapidjson::Document document;
    // Iterative parsing: no nesting in the file can exhaust the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(json.c_str(), json.size());
    if (document.HasParseError() || !document.IsObject()) {
        std::string reason;
        if (document.HasParseError()) {
            const size_t offset = std::min(document.GetErrorOffset(), json.size());
            const long line = 1 + long(std::count(json.begin(), json.begin() + long(offset), '\n'));
            reason = "line " + std::to_string(line) + ": " + rapidjson::GetParseError_En(document.GetParseError());
        } else {
            reason = "the top level is not a JSON object";
        }
        log("host: the host settings are not a JSON object: %s", reason.c_str());
        if (why != nullptr) *why = reason;
        return false;
    }
    // A working copy, stored back near the end of the function. The device settings beside it are
    // a reference, so their values change as soon as they are read.
    ShellHostSettings settings = shellHostSettings();
    DeviceSettings& deviceSettingsNow = deviceSettings();
    auto device = document.FindMember("device");
    if (device != document.MemberEnd() && device->value.IsObject()) {
        const rapidjson::Value& d = device->value;
        // Accepts whole numbers as well as fractions, so both 1 and 0.5 work.
        if (d.HasMember("batteryLevel") && d["batteryLevel"].IsNumber()) settings.batteryLevel = d["batteryLevel"].GetDouble();
        // Read as 64 bits so that values outside the 32-bit range can be stored as well;
        // device::reachabilityFlags turns such a value, for example -1, into a failed query.
        if (d.HasMember("reachabilityFlags") && d["reachabilityFlags"].IsInt64()) {
            settings.reachabilityFlags = d["reachabilityFlags"].GetInt64();
        }
        if (d.HasMember("radioTechnology") && d["radioTechnology"].IsString()) {
            settings.radioTechnology = d["radioTechnology"].GetString();
        }
        if (d.HasMember("signalStrengthRaw") && d["signalStrengthRaw"].IsInt()) {
            // The value's presence is what makes the signal query succeed. Loading a later text
            // without it does not switch this off again; resetShellHost does.
            settings.hasSignalView = true;
            settings.signalStrengthRaw = d["signalStrengthRaw"].GetInt();
        }
        if (d.HasMember("deviceIdentifier") && d["deviceIdentifier"].IsString()) {
            settings.deviceIdentifier = d["deviceIdentifier"].GetString();
        }
        if (d.HasMember("systemVersion") && d["systemVersion"].IsString()) {
            deviceSettingsNow.systemVersion = d["systemVersion"].GetString();
        }
        if (d.HasMember("shortVersion") && d["shortVersion"].IsString()) {
            deviceSettingsNow.bundleShortVersion = d["shortVersion"].GetString();
        }
    }
    auto messagingMember = document.FindMember("messaging");
    if (messagingMember != document.MemberEnd() && messagingMember->value.IsObject()) {
        const rapidjson::Value& m = messagingMember->value;
        if (m.HasMember("installed") && m["installed"].IsBool()) settings.messagingInstalled = m["installed"].GetBool();
        shellReadResponse(m, "authResponse", &settings.authResponse);
        shellReadResponse(m, "sendResponse", &settings.sendResponse);
        shellReadResponse(m, "payResponse", &settings.payResponse);
    }
    auto feedback = document.FindMember("feedback");
    if (feedback != document.MemberEnd() && feedback->value.IsObject()) {
        const rapidjson::Value& f = feedback->value;
        if (f.HasMember("controller") && f["controller"].IsBool()) settings.feedbackController = f["controller"].GetBool();
        if (f.HasMember("errorMsg") && f["errorMsg"].IsString()) {
            // Kept apart from the text so that an empty message still counts as configured.
            settings.hasFeedbackErrorMsg = true;
            settings.feedbackErrorMsg = f["errorMsg"].GetString();
        }
        if (f.HasMember("unreadCount") && f["unreadCount"].IsInt()) {
            settings.hasUnreadCount = true;
            settings.unreadCount = f["unreadCount"].GetInt();
        }
    }
    auto protection = document.FindMember("netProtection");
    if (protection != document.MemberEnd() && protection->value.IsObject()) {
        auto groups = protection->value.FindMember("groups");
        if (groups != protection->value.MemberEnd() && groups->value.IsObject()) {
            for (auto& group : groups->value.GetObject()) {
                // A group that is not an array is skipped and keeps any addresses loaded earlier.
                if (!group.value.IsArray()) continue;
                std::vector<std::string> addresses;
                for (auto& address : group.value.GetArray()) {
                    if (address.IsString()) addresses.push_back(address.GetString());
                }
                // Replaces the group's whole list instead of adding to it. An empty list is stored
                // too, and nextAddress then fails for that group.
                settings.netProtectionGroups[group.name.GetString()] = addresses;
            }
        }
    }
    shellHostSettings() = settings;
    // The "voice" object: the microphone's source and the upload endpoints.
    loadVoiceHostSettingsFromText(json);
    return true;
}

bool loadShellHostSettingsFromFile(const std::string& path, std::string* why) {
    const auto cannotRead = [&](int error) {
        // Copied at once, because a later strerror call may overwrite the text it returned.
        const std::string reason = std::strerror(error);
        log("host: cannot read the host settings %s: %s", path.c_str(), reason.c_str());
        if (why != nullptr) *why = reason;
        return false;
    };
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return cannotRead(errno);
    std::string text;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    // A directory opens but does not read; its text is not an empty document.
    const int readError = std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;
    // The read error was saved above because fclose may change errno.
    std::fclose(file);
    if (readError != 0) return cannotRead(readError);
    return loadShellHostSettingsFromText(text, why);
}

// A reference to the live log: further service calls append to it and may move its elements, so
// keep no references to single records across them. The overload that takes a service returns
// copies.
const std::vector<ShellRecord>& shellRecords() { return shellState().records; }

std::vector<ShellRecord> shellRecords(const std::string& service) {
    std::vector<ShellRecord> found;
    for (const ShellRecord& record : shellState().records) {
        if (record.service == service) found.push_back(record);
    }
    return found;
}

void clearShellRecords() { shellState().records.clear(); }

// Clears everything the shared state holds, including the delegate, the registered app id and the
// keychain. The device and voice settings live elsewhere and keep their values, and work already
// handed to the scheduler is not cancelled. References from shellHostSettings stay valid, because
// the state is assigned in place.
void resetShellHost() { shellState() = ShellHostState(); }

// ---- application ----

namespace application {

void setDelegate(ApplicationDelegate* delegate) { shellState().delegate = delegate; }
ApplicationDelegate* delegate() { return shellState().delegate; }

// False means either that no delegate is set or that the delegate itself answered false; the two
// URL deliveries below work the same way.
bool deliverLaunch() {
    return shellState().delegate != nullptr && shellState().delegate->didFinishLaunchingWithOptions();
}
void deliverWillResignActive() {
    if (shellState().delegate) shellState().delegate->willResignActive();
}
void deliverDidBecomeActive() {
    if (shellState().delegate) shellState().delegate->didBecomeActive();
}
void deliverDidEnterBackground() {
    if (shellState().delegate) shellState().delegate->didEnterBackground();
}
void deliverWillEnterForeground() {
    if (shellState().delegate) shellState().delegate->willEnterForeground();
}
void deliverWillTerminate() {
    if (shellState().delegate) shellState().delegate->willTerminate();
}
void deliverMemoryWarning() {
    if (shellState().delegate) shellState().delegate->didReceiveMemoryWarning();
}
bool deliverHandleOpenURL(const std::string& url) {
    return shellState().delegate != nullptr && shellState().delegate->handleOpenURL(url);
}
bool deliverOpenURL(const std::string& url, const std::string& sourceApplication) {
    return shellState().delegate != nullptr && shellState().delegate->openURL(url, sourceApplication);
}

void createWindow(float width, float height) {
    shellRecord("application", "createWindow", {shellNumberText(width), shellNumberText(height)});
}
void setRootViewController(const std::string& name) { shellRecord("application", "setRootViewController", {name}); }
void addSubviewToWindow(const std::string& name) { shellRecord("application", "addSubview", {name}); }
void makeKeyAndVisible() { shellRecord("application", "makeKeyAndVisible"); }
void setStatusBarHidden(bool hidden) {
    shellRecord("application", "setStatusBarHidden", {hidden ? "true" : "false"});
}

void presentViewController(const std::string& presenter, const HostViewControllerRef& controller, bool animated) {
    // The controller is logged by its title and right button title, both empty when it is null, so
    // the number of arguments stays the same.
    shellRecord("application", "presentViewController",
                {presenter, controller ? controller->title : std::string(),
                 controller ? controller->rightButtonTitle : std::string(), animated ? "true" : "false"});
    shellState().presented = controller;
}

void dismissViewController(const std::string& presenter, bool animated) {
    shellRecord("application", "dismissViewController", {presenter, animated ? "true" : "false"});
    // Gives up only this share of the controller; it lives on while others still hold it.
    shellState().presented.reset();
}

HostViewControllerRef presentedViewController() { return shellState().presented; }

void showAlert(const std::string& title, const std::string& message, const std::string& cancelButton, int tag) {
    shellRecord("application", "showAlert", {title, message, cancelButton, std::to_string(tag)});
}

void showMessageBar(const std::string& title, const std::string& description, int type) {
    shellRecord("application", "showMessageBar", {title, description, std::to_string(type)});
}

// Logs the URL in the shell's records and in the device's, then returns the configured answer. The
// URL is not delivered back to the application's delegate.
bool openURL(const std::string& url) {
    shellRecord("application", "openURL", {url});
    deviceRecords().openedURLs.push_back(url);
    return deviceSettings().openURLAnswer;
}

std::string systemVersion() { return deviceSettings().systemVersion; }
std::string bundleShortVersion() { return deviceSettings().bundleShortVersion; }

} // namespace application

// ---- messaging ----

namespace messaging {

bool registerApp(const std::string& appId) {
    shellRecord("messaging", "registerApp", {appId});
    // Only one id is kept, so a later registration replaces the earlier one.
    shellState().registeredAppId = appId;
    return true;
}

bool registerApp(const std::string& appId, const std::string& description) {
    shellRecord("messaging", "registerApp", {appId, description});
    shellState().registeredAppId = appId;
    return true;
}

bool isAppInstalled() {
    shellRecord("messaging", "isAppInstalled");
    return shellHostSettings().messagingInstalled;
}

// True says that the request was taken, not that it was granted; the outcome arrives later through
// the delegate.
bool sendAuthRequest(const std::string& scope, const std::string& state) {
    shellRecord("messaging", "sendAuthRequest", {scope, state});
    shellAnswerLater(shellHostSettings().authResponse, MessagingResponse::Kind::AUTH);
    return true;
}

bool sendMessage(const MessagingMessage& message, bool textMode, int scene) {
    // The second argument depends on the kind: the image's size in bytes for an image, the address
    // for a web page. Image and thumbnail data are logged by size only.
    shellRecord("messaging", "sendMessage",
                {message.isImage ? "image" : "webpage", message.isImage ? std::to_string(message.imageData.size())
                                                                        : message.webPageUrl,
                 message.title, message.description, std::to_string(message.thumbData.size()),
                 textMode ? "true" : "false", std::to_string(scene)});
    shellAnswerLater(shellHostSettings().sendResponse, MessagingResponse::Kind::SEND);
    return true;
}

bool sendPayRequest(const MessagingPayRequest& request) {
    shellRecord("messaging", "sendPayRequest",
                {request.partnerId, request.prepayId, request.nonceStr, std::to_string(request.timeStamp),
                 request.package, request.sign});
    shellAnswerLater(shellHostSettings().payResponse, MessagingResponse::Kind::PAY);
    return true;
}

bool handleOpenURL(const std::string& url, MessagingDelegate* delegate) {
    shellRecord("messaging", "handleOpenURL", {url});
    const std::string& appId = shellState().registeredAppId;
    const std::string prefix = appId + "://";
    // Without a registered id the prefix would be just "://", so that case is refused first. A URL
    // shorter than the prefix simply compares unequal.
    if (appId.empty() || url.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string rest = url.substr(prefix.size());
    const size_t question = rest.find('?');
    const std::string path = rest.substr(0, question);
    // Not const, because the lookups below use operator[], which adds an empty string for a
    // missing field.
    auto fields = shellQuery(question == std::string::npos ? std::string() : rest.substr(question + 1));
    if (path == "resp") {
        MessagingResponse response;
        // This reference stays valid while the lookups below add missing fields, since inserting
        // into a map does not move its elements.
        const std::string& kind = fields["kind"];
        response.kind = kind == "send"   ? MessagingResponse::Kind::SEND
                        : kind == "auth" ? MessagingResponse::Kind::AUTH
                        : kind == "pay"  ? MessagingResponse::Kind::PAY
                                         : MessagingResponse::Kind::OTHER;
        const long errCode = std::strtol(fields["errCode"].c_str(), nullptr, 10);
        // long can be wider than int, so the value is clamped rather than cut off: 99999999999
        // becomes INT_MAX. A missing or non-numeric field has already become 0.
        response.errCode = int(std::max<long>(INT_MIN, std::min<long>(INT_MAX, errCode)));
        response.code = fields["code"];
        if (delegate != nullptr) delegate->onResp(response);
        return true;
    }
    if (path == "req") {
        MessagingRequest request;
        const std::string& kind = fields["kind"];
        request.kind = kind == "get"      ? MessagingRequest::Kind::GET_CONTENT
                       : kind == "show"   ? MessagingRequest::Kind::SHOW_CONTENT
                       : kind == "launch" ? MessagingRequest::Kind::LAUNCH
                                          : MessagingRequest::Kind::OTHER;
        request.title = fields["title"];
        request.description = fields["description"];
        request.extInfo = fields["extInfo"];
        // A missing field gives a length of 0.
        request.thumbLength = size_t(std::strtoul(fields["thumbLength"].c_str(), nullptr, 10));
        if (delegate != nullptr) delegate->onReq(request);
        return true;
    }
    return false;
}

std::string responseURL(const MessagingResponse& response) {
    const char* kind = response.kind == MessagingResponse::Kind::SEND   ? "send"
                       : response.kind == MessagingResponse::Kind::AUTH ? "auth"
                       : response.kind == MessagingResponse::Kind::PAY  ? "pay"
                                                                        : "other";
    return shellState().registeredAppId + "://resp?kind=" + kind + "&errCode=" + std::to_string(response.errCode) +
           "&code=" + shellPercentEncode(response.code);
}

// The counterpart of the "req" branch. Only the thumbnail's length travels in the URL, not its
// data.
std::string requestURL(const MessagingRequest& request) {
    const char* kind = request.kind == MessagingRequest::Kind::GET_CONTENT    ? "get"
                       : request.kind == MessagingRequest::Kind::SHOW_CONTENT ? "show"
                       : request.kind == MessagingRequest::Kind::LAUNCH       ? "launch"
                                                                              : "other";
    return shellState().registeredAppId + "://req?kind=" + kind + "&title=" + shellPercentEncode(request.title) +
           "&description=" + shellPercentEncode(request.description) + "&extInfo=" +
           shellPercentEncode(request.extInfo) + "&thumbLength=" + std::to_string(request.thumbLength);
}

} // namespace messaging

// ---- feedback, analytics, network protection ----

FeedbackClient::FeedbackClient(const std::string& appKey) : _appKey(appKey) {
    shellRecord("feedback", "initWithAppKey", {appKey});
}

void FeedbackClient::makeFeedbackViewController(const ControllerCompletion& completion) {
    shellRecord("feedback", "makeFeedbackViewController");
    // Copied now, so the answer reflects the settings at the time of the call even if they change
    // before it arrives.
    const ShellHostSettings settings = shellHostSettings();
    shellLater([completion, settings] {
        std::map<std::string, std::string> userInfo;
        HostViewControllerRef controller;
        // There are three outcomes: a controller, no controller but a message under "msg", or
        // neither. A configured controller wins over a configured message.
        if (settings.feedbackController) {
            controller = std::make_shared<HostViewController>();
        } else if (settings.hasFeedbackErrorMsg) {
            userInfo["msg"] = settings.feedbackErrorMsg;
        }
        // Calling an empty std::function would throw, so a caller may pass none.
        if (completion) completion(controller, userInfo);
    });
}

void FeedbackClient::fetchUnreadCount(const CountCompletion& completion) {
    shellRecord("feedback", "fetchUnreadCount");
    const bool ok = shellHostSettings().hasUnreadCount;
    const int count = shellHostSettings().unreadCount;
    // Without a configured count the completion still runs, with false as its first argument.
    shellLater([completion, ok, count] {
        if (completion) completion(ok, count);
    });
}

namespace analytics {
void start(const std::string& appKey, int reportPolicy, const std::string& channel) {
    shellRecord("analytics", "startWithAppkey", {appKey, std::to_string(reportPolicy), channel});
}
} // namespace analytics

namespace netprotection {

void initWithKey(const std::string& key) { shellRecord("netProtection", "initWithKey", {key}); }

// Hands out a group's addresses in turn: with two addresses, successive calls give the first, the
// second, then the first again. An unknown group and an empty one fail alike, leaving `address`
// untouched and the turn where it was.
bool nextAddress(const std::string& group, std::string* address, int* errorCode) {
    shellRecord("netProtection", "getNextIpByGroupName", {group});
    auto found = shellHostSettings().netProtectionGroups.find(group);
    if (found == shellHostSettings().netProtectionGroups.end() || found->second.empty()) {
        if (errorCode != nullptr) *errorCode = 1004;  // no such group
        return false;
    }
    // A group's first lookup creates the counter at 0.
    size_t& index = shellState().nextAddressIndex[group];
    // The remainder is taken here so that the counter stays usable after a list of another length
    // is loaded: a count of 5 with two addresses picks the second.
    if (address != nullptr) *address = found->second[index % found->second.size()];
    // The turn moves on even when the caller passed no place for the address.
    ++index;
    return true;
}

} // namespace netprotection

// ---- device ----

namespace pasteboard {
void setString(const std::string& text) {
    // The text itself stays out of the records, as it stays out of the log.
    shellRecord("pasteboard", "setString", {std::to_string(text.size())});
    shellState().pasteboard = text;
}
// Reading adds no record, unlike setString.
std::string string() { return shellState().pasteboard; }
} // namespace pasteboard

namespace device {

void setBatteryMonitoringEnabled(bool on) {
    shellRecord("device", "setBatteryMonitoringEnabled", {on ? "true" : "false"});
    shellState().batteryMonitoring = on;
}

double batteryLevel() {
    shellRecord("device", "batteryLevel");
    // The configured level shows only while monitoring is on; otherwise the answer is -1.
    return shellState().batteryMonitoring ? shellHostSettings().batteryLevel : -1.0;
}

bool reachabilityFlags(uint32_t* flags) {
    shellRecord("device", "reachabilityFlags", {"0.0.0.0"});
    const int64_t value = shellHostSettings().reachabilityFlags;
    // A value that does not fit 32 unsigned bits means that the query fails, and `flags` is left
    // untouched. Zero is a successful answer with no flag set.
    if (value < 0 || value > int64_t(UINT32_MAX)) return false;
    if (flags != nullptr) *flags = uint32_t(value);
    return true;
}

std::string currentRadioAccessTechnology() {
    shellRecord("device", "currentRadioAccessTechnology");
    return shellHostSettings().radioTechnology;
}

bool statusBarSignalStrengthRaw(int* raw) {
    shellRecord("device", "statusBarSignalStrengthRaw");
    // On failure `raw` keeps its old value, so callers must check the result.
    if (!shellHostSettings().hasSignalView) return false;
    if (raw != nullptr) *raw = shellHostSettings().signalStrengthRaw;
    return true;
}

// Without a configured identifier each call makes up a new random one and stores it nowhere, so a
// caller that needs a stable value must keep it.
std::string newDeviceIdentifier() {
    shellRecord("device", "newDeviceIdentifier");
    if (!shellHostSettings().deviceIdentifier.empty()) return shellHostSettings().deviceIdentifier;
    std::random_device random;
    char text[41];
    // Five groups of eight hex digits make the 40 characters. The size 9 leaves room for the
    // terminator, which the next group overwrites; the last one lands in text[40], hence the array
    // of 41.
    for (int i = 0; i < 40; i += 8) std::snprintf(text + i, 9, "%08x", unsigned(random()));
    return std::string(text, 40);
}

} // namespace device

namespace keychain {

bool password(const std::string& account, const std::string& service, std::string* out) {
    shellRecord("keychain", "password", {account, service});
    auto found = shellState().keychain.find({account, service});
    if (found == shellState().keychain.end()) return false;
    // Reached only when the pair exists; after a failed lookup `out` is unchanged.
    if (out != nullptr) *out = found->second;
    return true;
}

bool add(const std::string& account, const std::string& service, const std::string& password) {
    // The password is not among the recorded arguments.
    shellRecord("keychain", "add", {account, service});
    // emplace does not overwrite: for a pair that already exists the old password stays and the
    // result is false.
    return shellState().keychain.emplace(std::make_pair(account, service), password).second;
}

} // namespace keychain

} // namespace host
} // namespace tessera
