/*
 * Answers application-level queries from the host's device settings and ties the program's start
 * to the frame clock. Construction registers the object behind getInstance; run then asks
 * didFinishLaunching and, on a yes, starts the shared director caller, which also receives later
 * changes of the animation interval. Language, platform and version are read from the settings at
 * each call, so a changed setting shows at once.
 */
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/platform/TSApplication.h"
#include "tessera/platform/host/TSHostDevice.h"
#include "tessera/platform/ios/TSDirectorCaller-ios.h"

namespace tessera {

namespace {
Application* s_sharedApplication = nullptr;

// Language code of a locale identifier: the part before the first '-' or '_'.
std::string languageCodeOf(const std::string& identifier) {
    // Without a separator find_first_of gives npos and substr keeps the whole string: "zh-Hans"
    // becomes "zh", "en" stays "en".
    return identifier.substr(0, identifier.find_first_of("-_"));
}

std::string preferredLanguageCode() {
    const auto& languages = host::deviceSettings().preferredLanguages;
    return languages.empty() ? std::string() : languageCodeOf(languages.front());
}
} // namespace

ApplicationProtocol::~ApplicationProtocol() {
    ScriptEngineManager::destroyInstance();
    PoolManager::destroyInstance();
}

Application::Application() { s_sharedApplication = this; }

Application::~Application() {
    // An older instance that dies after a newer one was constructed leaves the newer one
    // registered.
    if (s_sharedApplication == this) s_sharedApplication = nullptr;
}

Application* Application::getInstance() { return s_sharedApplication; }

int Application::run() {
    if (didFinishLaunching()) {
        TSDirectorCaller::sharedDirectorCaller()->startMainLoop();
    }
    // The result is 0 even when didFinishLaunching refuses and no clock starts.
    return 0;
}

bool isUsableAnimationInterval(float seconds) {
    constexpr float kOneDay = 86400.0f;
    return seconds > 0.0f && seconds <= kOneDay;  // false for NaN too
}

void Application::setAnimationInterval(float interval) {
    // A refused value returns before the director caller is touched; an accepted one restarts the
    // clock.
    if (!isUsableAnimationInterval(interval)) {
        log("Application: refusing an animation interval of %g s; the frame rate stays", double(interval));
        return;
    }
    TSDirectorCaller::sharedDirectorCaller()->setAnimationInterval(double(interval));
}

LanguageType Application::getCurrentLanguage() {
    static const struct {
        const char* code;
        LanguageType language;
    } kLanguages[] = {
        {"zh", LanguageType::CHINESE},    {"en", LanguageType::ENGLISH},   {"fr", LanguageType::FRENCH},
        {"it", LanguageType::ITALIAN},    {"de", LanguageType::GERMAN},    {"es", LanguageType::SPANISH},
        {"nl", LanguageType::DUTCH},      {"ru", LanguageType::RUSSIAN},   {"ko", LanguageType::KOREAN},
        {"ja", LanguageType::JAPANESE},   {"hu", LanguageType::HUNGARIAN}, {"pt", LanguageType::PORTUGUESE},
        {"ar", LanguageType::ARABIC},     {"nb", LanguageType::NORWEGIAN}, {"pl", LanguageType::POLISH},
        {"tr", LanguageType::TURKISH},    {"uk", LanguageType::UKRAINIAN}, {"ro", LanguageType::ROMANIAN},
        {"bg", LanguageType::BULGARIAN},
    };
    // Counts the rows against the highest enumerator; their order is free, since the lookup goes
    // by code. A code without a row, or no preferred language, ends as ENGLISH.
    static_assert(sizeof(kLanguages) / sizeof(kLanguages[0]) == size_t(LanguageType::BULGARIAN) + 1,
                  "one code per language");
    const std::string code = preferredLanguageCode();
    for (const auto& entry : kLanguages) {
        if (code == entry.code) return entry.language;
    }
    return LanguageType::ENGLISH;
}

const char* Application::getCurrentLanguageCode() {
    // One buffer serves all callers, so the next call overwrites an earlier result. Just two bytes
    // fit: "fil" comes out as "fi", and no language gives "".
    static char code[3] = {0, 0, 0};
    const std::string language = preferredLanguageCode();
    code[0] = language.size() > 0 ? language[0] : 0;
    code[1] = language.size() > 1 ? language[1] : 0;
    code[2] = 0;
    return code;
}

ApplicationProtocol::Platform Application::getTargetPlatform() {
    return host::deviceSettings().idiom == host::InterfaceIdiom::PAD ? Platform::OS_IPAD : Platform::OS_IPHONE;
}

const char* Application::getVersion() {
    // Kept in a member so that the returned pointer outlives this call; the next call may
    // invalidate it.
    _version = host::deviceSettings().bundleShortVersion;
    return _version.c_str();
}

bool Application::openURL(const char* url) {
    if (url == nullptr) return false;
    // The URL is recorded whatever the configured answer is.
    host::deviceRecords().openedURLs.push_back(url);
    return host::deviceSettings().openURLAnswer;
}

void Application::reservedHook() {}

} // namespace tessera
